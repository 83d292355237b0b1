#include "core/KeypadMessage.h"
#include "core/Q740Frame.h"
#include "core/uDmQ740.h"
#include "core/uMain.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/SerialLink.h"
#include "platform/Timer.h"

#include <QLineEdit>
#include <QStringList>
#include <QTimer>

// Counting-machine frames and keypad messages as the data module receives them.

namespace {

QString frameTooLongMessage() {
    return QStringLiteral("The counting machine sent a frame longer than %1 characters. It was discarded and nothing "
                          "was counted; check the cable and the port settings.")
        .arg(q740::kMaxFrameLength);
}

} // namespace

void TDmQ740::VaComm1RxChar(int) {
    // While the error box of a bad frame is open the bytes stay on the port (its buffer is bounded); the event
    // that opened the box takes them once it has closed. Otherwise a noisy line would open one box inside the
    // other for every bad frame, until the stack runs out.
    if (FFrameErrorOpen)
        return;
    for (;;) {
        const QString received = VaComm1->readAllText();
        if (received.isEmpty())
            return;
        // The whole read is gathered before any frame is counted: a count opens dialogs and message boxes, and
        // bytes arriving meanwhile must find the gathering state as this read left it.
        const QList<q740::GatherEvent> events = q740::gatherEvents(FInFrame, FQ740Frame, received);
        for (const q740::GatherEvent& event : events) {
            if (event.tooLong) {
                show_frame_error(frameTooLongMessage());
                continue;
            }
            // A frame that cannot be decoded costs only itself: its error is shown and the frames after it are
            // still counted.
            try {
                process_data(event.body);
            } catch (...) {
                show_frame_error();
                continue;
            }
            if (frmMain)
                frmMain->FBoothWarned = false;
        }
    }
}

void TDmQ740::show_frame_error(const QString& text) {
    const bool wasOpen = FFrameErrorOpen;
    FFrameErrorOpen = true;
    if (text.isEmpty())
        plat::handleException();
    else
        plat::ShowError(text);
    FFrameErrorOpen = wasOpen;
    if (wasOpen)
        return;
    // Bytes that waited while the box was open, when the caller is not a receive event that takes them itself.
    QTimer::singleShot(0, this, [this] {
        if (!FFrameErrorOpen && VaComm1->waiting() > 0)
            VaComm1RxChar(VaComm1->waiting());
    });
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
    try {
        process_data(body);
    } catch (...) {
        show_frame_error();
        return;
    }
    if (frmMain)
        frmMain->FBoothWarned = false;
}

void TDmQ740::VaComm2RxChar(int) {
    // While the error box of the last parse is open the bytes stay on the port; they are taken when it closes.
    if (FKeypadErrorOpen)
        return;
    FKeyPadChunk = VaComm2->readAllText();
    FKeyPadMessage.append(FKeyPadChunk);
    if (frmMain)
        frmMain->Edt_BoothID->setText(QString());
    // A running timer is not restarted: the parse comes 500 ms after the first bytes of a message.
    Timer1->setEnabled(true);
}

void TDmQ740::keypad_parse() {
    if (FKeypadErrorOpen) {
        // A message given back by the count's held input while the box is open: parsed once it has closed.
        Timer1->setEnabled(false);
        return;
    }
    try {
        Timer1Timer();
    } catch (...) {
        FKeypadErrorOpen = true;
        plat::handleException();
        FKeypadErrorOpen = false;
        if (!FKeyPadMessage.isEmpty())
            Timer1->setEnabled(true);
        // To whoever takes the keypad's bytes now (the running count holds them back while it runs).
        if (VaComm2->waiting() > 0)
            emit VaComm2->rxChar(VaComm2->waiting());
    }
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
