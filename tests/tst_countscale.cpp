#include "core/uDmQ740.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "shell/uMain.h"
#include "support/Installation.h"
#include "support/JobState.h"
#include "support/ModalDriver.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

// A count stored after many earlier count rows: the data module's count query is not read again, and the
// counters and sums still cover every row.
class TstCountScale : public QObject {
    Q_OBJECT

private slots:
    void countAfterManyRowsReadsFewRows();
    void cleanup();

private:
    std::unique_ptr<Installation> m_inst;
};

void TstCountScale::cleanup() {
    endJobState();
    m_inst.reset();
    plat::MessageHook::uninstall();
}

void TstCountScale::countAfterManyRowsReadsFewRows() {
    const int earlier = 10000;
    m_inst = std::make_unique<Installation>();
    QVERIFY2(m_inst->isValid(), qPrintable(m_inst->error()));
    plat::MessageHook::install();
    // Earlier rows of route R01: one 1-baht coin and one 20-baht note each.
    m_inst->exec(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO Tbcount (\"Index\", BoothID, BoothType, MapeBoothType, Route_Name, Coin1, Coin2, Coin5, "
            "Coin10, BN20, BN50, BN100, BN500, BN1000, AmountCoin, AmountBN, Total, Pickup_Date, Count_Date, "
            "RCV_DATE) SELECT i, 'B' || i, 'CAN', 'CAN', 'R01', 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 20, 21, "
            "'2024/01/05', '2024/01/06', '2024/01/06' FROM n"),
        {earlier});
    m_inst->addBagReceipt(QStringLiteral("R01"), QStringLiteral("2024/01/05"), QStringLiteral("2024/01/06"), 20000);

    makeMainWindowAndDataModule();
    QCOMPARE(frmMain->Label7->text(), QString::number(earlier));
    QCOMPARE(frmMain->Label9->text(), QStringLiteral("210,000"));

    plat::Query* count = DmQ740->QrCount;
    const qint64 before = count->rowsFetched();
    DmQ740->setCountDates(QStringLiteral("2024/01/05"), DmQ740->job().receiveDate);
    {
        plat::Transaction transaction;
        DmQ740->SaveData_To_Database(
            QStringLiteral("B9999"), QStringLiteral("CAN"), QStringLiteral("CAN"), QStringLiteral("R01"),
            QStringLiteral("opt"), QStringLiteral("loc"), ovex::BoothCounts{{2, 0, 0, 1, 0, 0, 1, 0, 0}},
            QStringLiteral("M"), QStringLiteral("op"), QStringLiteral("R01"), QStringLiteral("2024/01/05"),
            QStringLiteral("2024/01/06"), QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("2024/01/06"));
        DmQ740->current_grantotal();
        DmQ740->route_sum();
        transaction.commit();
    }
    const qint64 fetched = count->rowsFetched() - before;
    qInfo("count rows read for one count after %d rows: %lld", earlier, fetched);
    QVERIFY2(fetched < 50, qPrintable(QString::number(fetched)));

    // The new row is the last, numbered after the others, and shown in the summary and counters.
    QCOMPARE(count->recordCount(), earlier + 1);
    QCOMPARE(count->recNo(), earlier + 1);
    QCOMPARE(count->fieldByName(QStringLiteral("Index")).asInteger(), earlier + 1);
    QVERIFY(frmMain->Memo1->toPlainText().contains(QStringLiteral("B9999")));
    QCOMPARE(frmMain->Label7->text(), QString::number(earlier + 1));
    QCOMPARE(frmMain->Label9->text(), QStringLiteral("210,112"));
    // The route sum covers every row: 10,002 one-baht coins, one 10-baht coin, 10,000 twenty-baht notes and
    // one hundred-baht note.
    const QVariantMap sum = Installation::rows(QStringLiteral("TbRoute_Sum")).constLast();
    QCOMPARE(sum.value(QStringLiteral("coin1")).toInt(), 10002);
    QCOMPARE(sum.value(QStringLiteral("coin10")).toInt(), 10);
    QCOMPARE(sum.value(QStringLiteral("BN20")).toInt(), 200000);
    QCOMPARE(sum.value(QStringLiteral("BN100")).toInt(), 100);
    QCOMPARE(sum.value(QStringLiteral("Gran_total")).toInt(), 210112);
}

OVEX_APP_TEST_MAIN(TstCountScale)
#include "tst_countscale.moc"
