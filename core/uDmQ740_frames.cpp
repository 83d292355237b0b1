#include "core/KeypadMessage.h"
#include "core/Q740Frame.h"
#include "core/uDmQ740.h"
#include "core/uMain.h"
#include "platform/Application.h"
#include "platform/Errors.h"
#include "platform/SerialLink.h"
#include "platform/Timer.h"

#include <QLineEdit>
#include <QStringList>

// Counting-machine frames and keypad messages as the data module receives them.

void TDmQ740::VaComm1RxChar(int) {
    // The whole event is gathered before any frame is counted: a count opens dialogs and message boxes, and
    // bytes arriving meanwhile must find the gathering state as this event left it.
    const QStringList bodies = q740::gatherFrames(FInFrame, FQ740Frame, VaComm1->readAllText());
    for (const QString& body : bodies) {
        // A frame that cannot be decoded costs only itself: its error is shown and the frames after it in the
        // same event are still counted.
        try {
            process_data(body);
        } catch (...) {
            plat::handleException();
            continue;
        }
        if (frmMain)
            frmMain->FBoothWarned = false;
    }
}

bool TDmQ740::decode_Q740(const QString& frame) {
    QStringList keys;
    for (int i = 0; i < FCoinItemCount; ++i)
        keys.append(FCoinItems[i].key);
    const QList<q740::CoinMatch> matches = q740::decodeBody(frame, keys);
    bool allFound = FCoinItemCount >= 4;
    for (int i = 0; i < matches.size(); ++i) {
        FCoinItems[i].CountText = matches.at(i).countText;
        if (i < 4 && !matches.at(i).found)
            allFound = false;
    }
    return allFound;
}

void TDmQ740::decode_frame(const QString& body) {
    clr_coin();
    Load_CoinItems();
    clr_flag();
    decode_Q740(body);
    QStringList texts;
    for (int i = 0; i < FCoinItemCount && i < 4; ++i)
        texts.append(FCoinItems[i].CountText);
    const q740::CoinCounts counts = q740::convertCounts(texts);
    FCoin1 = counts.coin1;
    FCoin2 = counts.coin2;
    FCoin5 = counts.coin5;
    FCoin10 = counts.coin10;
}

void TDmQ740::Timer6Timer() {
    Timer6->setEnabled(false);
    // The test input leaves a frame from its STX on; it is closed here as a machine frame would be.
    FQ740Frame.append(q740::kEtx);
    const QString body = q740::frameBody(FQ740Frame);
    FInFrame = false;
    FQ740Frame.clear();
    process_data(body);
    if (frmMain)
        frmMain->FBoothWarned = false;
}

void TDmQ740::VaComm2RxChar(int) {
    FKeyPadChunk = VaComm2->readAllText();
    FKeyPadMessage.append(FKeyPadChunk);
    if (frmMain)
        frmMain->Edt_BoothID->setText(QString());
    // A running timer is not restarted: the parse comes 500 ms after the first bytes of a message.
    Timer1->setEnabled(true);
}

void TDmQ740::GetIDData(QString& message, QString& boothID) {
    boothID = keypad::takeIdField(message);
}

void TDmQ740::GetBNData(QString& message, const QString& fieldName, QString& countText) {
    countText = keypad::takeCountField(message, fieldName);
}

void TDmQ740::Timer1Timer() {
    Timer1->setEnabled(false);
    clr_BN();
    QString message = FKeyPadMessage;
    // Emptied before the parse: a count that fails to convert must not leave text to run into the next message.
    FKeyPadChunk.clear();
    FKeyPadMessage.clear();
    if (!message.contains(QStringLiteral("ID:")))
        return;
    message.remove(0, 3);
    QString boothID;
    GetIDData(message, boothID);
    FBoothID = boothID;
    if (frmMain)
        frmMain->Edt_BoothID->setText(boothID);
    keypad::dropTypeField(message);
    int* const counts[] = {&FBN20, &FBN50, &FBN100, &FBN500, &FBN1000};
    const QStringList names = keypad::countFieldNames();
    for (int i = 0; i < names.size(); ++i) {
        QString countText;
        GetBNData(message, names.at(i), countText);
        *counts[i] = plat::StrToInt(countText);
    }
}
