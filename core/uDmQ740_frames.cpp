#include "core/BadInputBurst.h"
#include "core/CountLimits.h"
#include "core/KeypadMessage.h"
#include "core/MainView.h"
#include "core/Q740Frame.h"
#include "core/uDmQ740.h"
#include "platform/Application.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/SerialLink.h"
#include "platform/Timer.h"

#include <QStringList>
#include <QTimer>

// Counting-machine frames and keypad messages as the data module receives them.

namespace {

QString frameTooLongMessage() {
    return QStringLiteral("เครื่องนับเหรียญส่งข้อมูลยาวเกิน %1 ตัวอักษร ข้อมูลนั้นถูกทิ้งและไม่ได้นับ "
                          "โปรดตรวจสอบสายและการตั้งค่าพอร์ต\r\n"
                          "The counting machine sent a frame longer than %1 characters. It was discarded and nothing "
                          "was counted; check the cable and the port settings.")
        .arg(q740::kMaxFrameLength);
}

QString framesDiscardedMessage(int count) {
    return QStringLiteral("ข้อมูลจากเครื่องนับเหรียญ %1 ชุดถูกทิ้งโดยไม่ได้นับ โปรดตรวจสอบสายและการตั้งค่าพอร์ต "
                          "แล้วนับตู้ที่ยังไม่ได้บันทึกใหม่\r\n"
                          "%1 frame(s) from the counting machine were discarded and nothing was counted from them; "
                          "check the cable and the port settings, and count again any booth that was not stored.")
        .arg(count);
}

QString keypadDiscardedMessage(int count) {
    return QStringLiteral("ข้อความจากคีย์แพด %1 ข้อความถูกทิ้ง โปรดป้อนหมายเลขตู้และจำนวนธนบัตรใหม่\r\n"
                          "%1 keypad message(s) were discarded; key in the booth ID and the note counts again.")
        .arg(count);
}

} // namespace

BadInputBurst* TDmQ740::frameNoise() {
    if (!FFrameNoise) {
        FFrameNoise = new BadInputBurst(framesDiscardedMessage, this);
        // Not over a running count's dialog: its noise is told once the count has ended.
        FFrameNoise->setCanTell([this] { return !count_running(); });
        // Bytes that waited while the box was open; the receive event does not come again for them.
        FFrameNoise->setAfterBox([this] {
            QTimer::singleShot(0, this, [this] {
                if (!FFrameNoise->boxOpen() && VaComm1->waiting() > 0)
                    VaComm1RxChar(VaComm1->waiting());
            });
        });
    }
    return FFrameNoise;
}

BadInputBurst* TDmQ740::keypadNoise() {
    if (!FKeypadNoise) {
        FKeypadNoise = new BadInputBurst(keypadDiscardedMessage, this);
        FKeypadNoise->setCanTell([this] { return !count_running(); });
        FKeypadNoise->setAfterBox([this] {
            if (!FKeyPadMessage.isEmpty())
                Timer1->setEnabled(true);
            // To whoever takes the keypad's bytes now (the running count holds them back while it runs).
            if (VaComm2->waiting() > 0)
                emit VaComm2->rxChar(VaComm2->waiting());
        });
    }
    return FKeypadNoise;
}

QStringList TDmQ740::coin_keys() {
    QStringList keys;
    TbCoin_item->open();
    for (TbCoin_item->first(); !TbCoin_item->eof() && keys.size() < 5; TbCoin_item->next())
        keys.append(TbCoin_item->fieldByName(QStringLiteral("key")).asString());
    TbCoin_item->close();
    return keys;
}

void TDmQ740::VaComm1RxChar(int) {
    // While a bad frame's box is open the bytes stay on the port (its buffer is bounded) and are taken once it
    // has closed.
    if (frameNoise()->boxOpen())
        return;
    for (;;) {
        const QString received = VaComm1->readAllText();
        if (received.isEmpty())
            return;
        // The whole read is gathered before any frame is counted: a count opens dialogs and message boxes, and
        // bytes arriving meanwhile must find the gathering state as this read left it.
        const QList<q740::GatherEvent> events = q740::gatherEvents(FInFrame, FQ740Frame, received);
        QStringList keys;
        bool keysRead = false;
        for (const q740::GatherEvent& event : events) {
            if (event.tooLong) {
                frameNoise()->bad(frameTooLongMessage());
                continue;
            }
            // A frame that does not decode is dropped here, never held behind a running count: noise costs
            // neither memory nor a box of its own.
            if (!keysRead) {
                keys = coin_keys();
                keysRead = true;
            }
            // Told as the burst's summary tells it: the device and what to do, not the decoder's own words.
            if (!q740::decodeError(event.body, keys).isEmpty()) {
                frameNoise()->bad(framesDiscardedMessage(1));
                continue;
            }
            // A frame that cannot be counted costs only itself: it is told and the frames after it are still
            // counted.
            try {
                process_data(event.body);
            } catch (...) {
                show_frame_error();
                continue;
            }
            if (ovex::MainView* view = ovex::mainView())
                view->forgetBoothWarning();
        }
    }
}

void TDmQ740::show_frame_error(const QString& text) {
    frameNoise()->bad(text.isEmpty() ? plat::currentExceptionMessage() : text);
}

bool TDmQ740::frame_error_open() const {
    return FFrameNoise && FFrameNoise->boxOpen();
}

void TDmQ740::discard_frames(int count) {
    frameNoise()->discarded(count);
}

void TDmQ740::discard_keypad_messages(int count) {
    keypadNoise()->discarded(count);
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
    if (ovex::MainView* view = ovex::mainView())
        view->forgetBoothWarning();
}

void TDmQ740::VaComm2RxChar(int) {
    // While the box of a bad message is open the bytes stay on the port; they are taken when it closes.
    if (keypadNoise()->boxOpen())
        return;
    FKeyPadChunk = VaComm2->readAllText();
    FKeyPadMessage.append(FKeyPadChunk);
    if (ovex::MainView* view = ovex::mainView())
        view->setBoothId(QString());
    // A running timer is not restarted: the parse comes 500 ms after the first bytes of a message.
    Timer1->setEnabled(true);
}

void TDmQ740::keypad_parse() {
    if (keypadNoise()->boxOpen()) {
        // A message given back by the count's held input while the box is open: parsed once it has closed.
        Timer1->setEnabled(false);
        return;
    }
    try {
        Timer1Timer();
    } catch (...) {
        keypadNoise()->bad(plat::currentExceptionMessage());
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
    QString message = FKeyPadMessage;
    // Emptied before the parse: a count that fails to convert must not leave text to run into the next message.
    FKeyPadChunk.clear();
    FKeyPadMessage.clear();
    if (!message.contains(QStringLiteral("ID:"))) {
        clr_BN();
        return;
    }
    message.remove(0, 3);
    QString boothID;
    GetIDData(message, boothID);
    keypad::dropTypeField(message);
    // Every count is converted before anything is set: a message that does not convert changes neither the booth
    // nor its counts, so no lookup runs on its rubbish and nothing is sent to the keypad for it. A count is read
    // whole, as every entry reads it, so that one beyond the limits is refused by their message at the count.
    qint64 converted[5] = {0, 0, 0, 0, 0};
    // The booth ID alone names the booth without notes; they are then asked in the dialog.
    if (!message.isEmpty()) {
        const QStringList names = keypad::countFieldNames();
        for (int i = 0; i < names.size(); ++i) {
            QString countText;
            GetBNData(message, names.at(i), countText);
            converted[i] = ovex::countFromText(countText);
        }
    }
    for (int i = 0; i < 5; ++i)
        piece(ovex::kBN20 + i) = converted[i];
    // The note counts go with this booth only.
    FBNBoothID = boothID;
    FBoothID = boothID;
    if (ovex::MainView* view = ovex::mainView())
        view->setBoothId(boothID);
}
