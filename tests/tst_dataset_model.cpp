// Random sequences of dataset actions, each step checked against what plain SQL says the dataset should show.
//
// A run takes one of the four kinds of dataset over a table M (k INTEGER, tag TEXT, note TEXT) of a size near
// the page edges, with gaps in the rowids, and drives it at random: moves, edits, appends, deletions, cancels,
// refreshes, locates, filters and sums, while another dataset, statements of this program and another connection
// write to the same table, and transactions commit or roll back. After every action of the dataset its rows,
// order, current row, counts, ends and field values must be those that the model computes from the table.
//
//   OVEX_MODEL_SEED=n    run only this seed (with OVEX_MODEL_STEPS, e.g. 100000, for a long run)
//   OVEX_MODEL_STEPS=n   steps of each run
//   OVEX_MODEL_SEEDS=n   number of seeds, counted from OVEX_MODEL_SEED (default 1 when a seed is given)
//   OVEX_MODEL_ROWS=n    rows of the table at the start instead of a size near the page edges
// A long run needs QtTest's time limit per test raised too (QTEST_FUNCTION_TIMEOUT, in milliseconds).
#include "core/Edition.h"
#include "platform/Clock.h"
#include "platform/DataControls.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "receive_edition/ReceiveEdition.h"
#include "receive_edition/uReturnStatur.h"
#include "support/Installation.h"
#include "support/ModalDriver.h"

#include <QCoreApplication>
#include <QHash>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

using namespace plat;

namespace {

// Keeps a model of one dataset, of a kind picked at random, while random actions of the dataset
// and of other writers change a temporary SQLite table M. The model holds which rowids the dataset
// must show and in what order, where its cursor stands and its end flags. ModelRun::run calls
// setUp once, then step once per step. Each action calls the dataset and then updates the model,
// mostly through modelSync, and check compares the two. The model takes the truth from the table
// by plain SQL, cached in table(), and the first mismatch throws ModelFailure carrying the recent
// log. The test slots run fixed or environment seeds, and two hand-built cases check rows that a
// live query posted outside its where.
const QString kOther = QStringLiteral("model other program");

// The dataset under test. The same index picks kKindNames and the query text in setUp, so the enum
// and both arrays must keep one order.
enum Kind { TableKind, SelectAll, LiveWhere, ReadWhole };
const char* const kKindNames[] = {"table", "select all", "live where", "read whole"};

// Where modelSync left the cursor when its row had gone. No means the row is still shown. After
// means the cursor now stands on the row that followed it, and Before means it stands on the row
// that preceded it, or on the last row. moveOnly and the refusals of edit and delete depend on
// this value.
enum class Lost { No, After, Before };

// One row as the table holds it. QHash::value returns a default Values for a rowid that is not in
// the table, and its exists stays false, so a missing row reads as no row everywhere.
struct Values {
    bool exists = false;
    QVariant k;
    QVariant tag;
    QVariant note;
};

// What went wrong, with the seed and the last actions, for the failure message.
struct ModelFailure {
    QString what;
};

// All randomness comes from m_rng, seeded once, so a seed repeats the same actions for as long as
// the dataset answers the same way. Each branch draws its numbers in a fixed order, even numbers
// it then does not use.
class ModelRun {
public:
    // A negative rows lets setUp pick a size from its list; zero or more fixes the starting size.
    ModelRun(quint64 seed, int steps, int rows) : m_rng(seed), m_seed(seed), m_steps(steps), m_startRows(rows) {}

    // Runs the sequence; returns an empty text when every step matched.
    QString run() {
        // ModelFailure comes from fail, and Exception comes from the platform code. Either one
        // ends the run at the step that raised it, and m_step still names that step in the text.
        try {
            setUp();
            for (m_step = 0; m_step < m_steps; ++m_step)
                step();
            // Rolls back a transaction left open by the last step, so that no transaction remains
            // when the destructor closes the connections.
            endTransaction(false);
            return QString();
        } catch (const ModelFailure& f) {
            return failureText(f.what);
        } catch (const Exception& e) {
            return failureText(QStringLiteral("unexpected error: ") + e.message());
        }
    }

    // The order matters: the transaction ends first, then the datasets, then the second
    // connection, and all of this runs before the members are destroyed, so m_dir removes its
    // folder only after every connection to the file has closed.
    ~ModelRun() {
        m_tx.reset();
        m_ds.reset();
        m_other.reset();
        {
            // The handle lives in its own scope, so no QSqlDatabase copy is alive when
            // removeDatabase drops the named connection.
            QSqlDatabase db = QSqlDatabase::database(kOther, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(kOther);
        Database::closeAll();
    }

private:
    QRandomGenerator m_rng;
    quint64 m_seed;
    int m_steps;
    int m_startRows;
    int m_step = 0;
    QTemporaryDir m_dir;
    Kind m_kind = TableKind;
    std::unique_ptr<DataSet> m_ds;
    std::unique_ptr<Table> m_other; // another dataset of this program on the same table
    // Set while this program has a transaction open. m_txId counts the transactions begun, so that
    // a Mark can tell whether it belongs to the current one.
    std::optional<Transaction> m_tx;
    int m_txId = 0;
    // The last actions, at most 40, each prefixed with its step number, for the failure text.
    QStringList m_log;

    // The model of the dataset.
    QList<qint64> m_kept; // rows it posted that its query may not select
    // What each kept row held after the dataset's last post of it: it is the row posted only while it holds that.
    QHash<qint64, Values> m_keptValues;
    QList<qint64> m_order; // read whole: its rows in its order
    QList<qint64> m_held;  // the rows it shows, as of its last action
    // Index into m_held, or -1 when no row is current. m_curRowid is the rowid at that index, or
    // -1.
    int m_cur = -1;
    qint64 m_curRowid = -1;
    bool m_eof = true;
    bool m_bof = true;
    // Whether the filter text "tag='A'" that setUp gives the dataset is switched on.
    bool m_filtered = false;
    bool m_dirty = false; // written by someone else since the dataset last read its rows
    // The cursor as it stood before the first write of the open transaction. If that transaction
    // rolls back, the dataset is expected to go back to this row and position.
    struct Mark {
        bool set = false;
        int txId = 0;
        qint64 rowid = -1;
        int pos = -1;
    } m_mark;
    // Set by a rollback of the marked transaction. The next modelSync then uses the mark instead
    // of the current row.
    bool m_restorePending = false;
    // Part of the table() cache key, because a rollback changes the rows without raising the
    // change counter.
    int m_rollbacks = 0;
    QString m_tableKey;
    QHash<qint64, Values> m_table;

    // --- helpers

    int below(int n) { return n <= 0 ? 0 : int(m_rng.bounded(n)); }
    bool chance(int percent) { return below(100) < percent; }

    // Keeps only the latest 40 entries, so a long run keeps its log short.
    void note(const QString& text) {
        m_log.append(QStringLiteral("%1: %2").arg(m_step).arg(text));
        if (m_log.size() > 40)
            m_log.removeFirst();
    }

    QString failureText(const QString& what) const {
        return QStringLiteral("seed %1, %2, step %3 of %4: %5\nlast actions:\n%6")
            .arg(m_seed)
            .arg(QLatin1String(kKindNames[m_kind]))
            .arg(m_step)
            .arg(m_steps)
            .arg(what, m_log.join(QLatin1Char('\n')));
    }

    // Adds the expected rowids with their k and the k values the dataset shows, but only for an
    // open dataset with fewer than 40 rows. It then throws, so callers continue as if the check
    // had passed.
    [[noreturn]] void fail(const QString& what) {
        QString rows;
        if (m_ds && m_ds->active() && m_held.size() < 40) {
            const QHash<qint64, Values> values = table();
            rows = QStringLiteral("\nexpected rows (rowid:k):");
            for (qint64 r : std::as_const(m_held))
                rows += QStringLiteral(" %1:%2").arg(r).arg(values.value(r).k.toString());
            rows += QStringLiteral("\nshown k:");
            for (int i = 0; i < m_ds->recordCount(); ++i)
                rows += QLatin1Char(' ') + m_ds->value(i, m_ds->fieldIndex(QStringLiteral("k"))).toString();
            rows +=
                QStringLiteral("\nmodel cursor %1 (rowid %2), kept %3").arg(m_cur).arg(m_curRowid).arg(m_kept.size());
        }
        throw ModelFailure{what + rows};
    }

    // Both values go through QVariant only to become text for the message; the comparison itself
    // uses operator== of T.
    template <typename T> void expectEqual(const T& actual, const T& expected, const char* what) {
        if (!(actual == expected))
            fail(QStringLiteral("%1: got %2, expected %3")
                     .arg(QLatin1String(what), QVariant::fromValue(actual).toString(),
                          QVariant::fromValue(expected).toString()));
    }

    // Every model read uses the main alias, and a statement that does not prepare or execute fails
    // the run instead of giving empty results.
    QSqlQuery sql(const QString& text, const QVariantList& values = {}) {
        QSqlQuery q(Database::connection(kMainAlias));
        q.setForwardOnly(true);
        if (!q.prepare(text))
            fail(QStringLiteral("model statement: ") + q.lastError().text());
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec())
            fail(QStringLiteral("model statement: ") + q.lastError().text());
        return q;
    }

    // The first column of every result row, read as a 64-bit rowid.
    QList<qint64> rowids(const QString& text, const QVariantList& values = {}) {
        QSqlQuery q = sql(text, values);
        QList<qint64> out;
        while (q.next())
            out.append(q.value(0).toLongLong());
        return out;
    }

    // The table as it is; read again only when something may have changed it (a change of this connection, a
    // commit of another, or a rollback).
    QHash<qint64, Values> table() {
        // total_changes rises with each row changed through this connection, and data_version
        // changes when another connection commits. Together with the rollback count they form a
        // key such as "250/4/1". While the key is the same, the cached rows are returned without a
        // new read.
        QSqlQuery v = sql(QStringLiteral("SELECT total_changes(), (SELECT data_version FROM pragma_data_version)"));
        v.next();
        const QString key =
            QStringLiteral("%1/%2/%3").arg(v.value(0).toLongLong()).arg(v.value(1).toLongLong()).arg(m_rollbacks);
        if (key == m_tableKey)
            return m_table;
        // A full read of M into a hash keyed by rowid, for every cache miss.
        QSqlQuery q = sql(QStringLiteral("SELECT rowid, k, tag, note FROM M"));
        QHash<qint64, Values> out;
        while (q.next()) {
            Values v;
            v.exists = true;
            v.k = q.value(1);
            v.tag = q.value(2);
            v.note = q.value(3);
            out.insert(q.value(0).toLongLong(), v);
        }
        m_table = out;
        m_tableKey = key;
        return out;
    }

    // The query's own condition, as SQLite evaluates it ("k % 3 <> 0" is not true for no value).
    bool selectedByQuery(const Values& v) const {
        // Only the two query kinds carry a where; the table and "select all" select every row.
        if (m_kind != LiveWhere && m_kind != ReadWhole)
            return true;
        // The where is k % 3 <> :m with m set to 0. A null k gives null in SQLite and so is not
        // selected. In both languages the remainder of a negative multiple of 3 is 0, so -3 is not
        // selected either.
        return !v.k.isNull() && v.k.toLongLong() % 3 != 0;
    }
    // Mirrors tag='A': a null tag fails, and the comparison is exact, so "a" does not pass.
    bool passesFilter(const Values& v) const { return !m_filtered || (!v.tag.isNull() && v.tag.toString() == "A"); }

    // Compares null state and text, so two values of different QVariant types that print the same
    // count as equal.
    static bool sameValue(const QVariant& a, const QVariant& b) {
        return a.isNull() == b.isNull() && a.toString() == b.toString();
    }
    static bool sameValues(const Values& a, const Values& b) {
        return a.exists == b.exists && sameValue(a.k, b.k) && sameValue(a.tag, b.tag) && sameValue(a.note, b.note);
    }

    // A row the dataset posted (and keeps) or posted again: it holds what the table holds now.
    void keepPosted(qint64 rowid, bool newlyKept) {
        // A row that is not yet kept is only added when the caller says it is newly kept. Either
        // way, its values are taken as they stand now, after the post.
        if (!m_kept.contains(rowid)) {
            if (!newlyKept)
                return;
            m_kept.append(rowid);
        }
        m_keptValues.insert(rowid, table().value(rowid));
    }

    void forgetKept(qint64 rowid) {
        m_kept.removeAll(rowid);
        m_keptValues.remove(rowid);
    }

    // After someone else wrote: a kept row deleted, rolled back or changed is no longer the row posted, whatever
    // row its rowid names now.
    void dropChangedKept() {
        // Iterates over a copy, because forgetKept removes from m_kept. A kept row that has gone
        // reads as exists false, which differs from its stored values, so it is forgotten.
        const QHash<qint64, Values> rows = table();
        for (qint64 r : QList<qint64>(m_kept)) {
            if (!sameValues(rows.value(r), m_keptValues.value(r)))
                forgetKept(r);
        }
    }

    // The rows the dataset must show, in its order, from the table as it is.
    QList<qint64> expectedRows() {
        // Read whole keeps its own order and drops only rows that no longer exist or fail the
        // filter. A row edited out of its where therefore stays shown until the order is read
        // again.
        const QHash<qint64, Values> rows = table();
        QList<qint64> out;
        if (m_kind == ReadWhole) {
            for (qint64 r : std::as_const(m_order)) {
                const Values v = rows.value(r);
                if (v.exists && passesFilter(v))
                    out.append(r);
            }
            return out;
        }
        // The other kinds show rows in ascending rowid. A live where also shows its kept rows,
        // even outside the where, and the filter still applies to them.
        QList<qint64> all = rows.keys();
        std::sort(all.begin(), all.end());
        for (qint64 r : std::as_const(all)) {
            const Values v = rows.value(r);
            if ((selectedByQuery(v) || (m_kind == LiveWhere && m_kept.contains(r))) && passesFilter(v))
                out.append(r);
        }
        return out;
    }

    // Read whole: the query's rows in its order, then the rows it posted that the query does not give.
    void readWholeOrder() {
        // The same condition and order as the read whole query text, with :m fixed at 0.
        m_order = rowids(QStringLiteral("SELECT rowid FROM M WHERE k % 3 <> 0 ORDER BY k, rowid"));
        const QHash<qint64, Values> rows = table();
        const QSet<qint64> have(m_order.cbegin(), m_order.cend());
        // Kept rows still in the table that the query no longer selects go after the query's rows,
        // in the order they were kept.
        for (qint64 r : std::as_const(m_kept)) {
            if (!have.contains(r) && rows.contains(r))
                m_order.append(r);
        }
    }

    // A position outside m_held leaves the rowid at -1, so table().value finds no row and checkRow
    // expects null fields.
    void setCursor(int pos) {
        m_cur = pos;
        m_curRowid = pos >= 0 && pos < m_held.size() ? m_held.at(pos) : -1;
    }

    // The dataset reads its rows afresh when someone else wrote (or always when forced) and puts the cursor back.
    Lost modelSync(bool force = false, qint64 target = -1, bool refreshing = false) {
        // A dataset rereads only after a write by someone else, after a rollback of a marked
        // transaction, or when the caller forces it; otherwise nothing moves.
        if (!force && !m_dirty && !m_restorePending)
            return Lost::No;
        dropChangedKept();
        qint64 rowid = m_curRowid;
        int oldPos = m_cur;
        // A pending rollback sends the cursor back to the marked row and position. A mark from a
        // transaction that has ended, or from an earlier one, is dropped without being used.
        if (m_mark.set) {
            if (m_restorePending) {
                rowid = m_mark.rowid;
                oldPos = m_mark.pos;
                m_mark.set = false;
            } else if (!m_tx || m_txId != m_mark.txId) {
                m_mark.set = false;
            }
        }
        m_restorePending = false;
        // A post passes its own rowid here, so after a forced reread the cursor stands on the row
        // just posted.
        if (target >= 0)
            rowid = target;
        m_dirty = false;
        const bool wasEmpty = m_held.isEmpty();
        const QList<qint64> old = m_held;
        // A refresh forgets kept rows, so a live where stops showing posted rows that are outside
        // its where.
        if (refreshing) {
            m_kept.clear();
            m_keptValues.clear();
        }
        if (m_kind == ReadWhole)
            readWholeOrder();
        m_held = expectedRows();
        const int n = int(m_held.size());
        Lost lost = Lost::No;
        if (n == 0) {
            setCursor(-1);
            m_eof = m_bof = true;
            return lost;
        }
        int pos = -1;
        // Without a rowid the old position is kept, clamped to the new size. For example, position
        // 7 with 5 rows left gives 4.
        if (rowid < 0) {
            pos = oldPos < 0 ? 0 : qMin(oldPos, n - 1);
        } else if (m_kind != ReadWhole) {
            const int before = int(std::lower_bound(m_held.cbegin(), m_held.cend(), rowid) - m_held.cbegin());
            if (before < n && m_held.at(before) == rowid) {
                pos = before;
            } else if (before < n) {
                pos = before;
                lost = Lost::After;
            } else {
                pos = n - 1;
                lost = Lost::Before;
            }
        } else {
            // Read whole has no sorted key. The search looks first for the next row of the old
            // order that is still shown, then for the previous one, and falls back to the last
            // row.
            pos = int(m_held.indexOf(rowid));
            if (pos < 0) {
                const int was = int(old.indexOf(rowid));
                for (int i = was + 1; was >= 0 && i < old.size() && pos < 0; ++i) {
                    pos = int(m_held.indexOf(old.at(i)));
                    lost = Lost::After;
                }
                for (int i = was - 1; was >= 0 && i >= 0 && pos < 0; --i) {
                    pos = int(m_held.indexOf(old.at(i)));
                    lost = Lost::Before;
                }
                if (pos < 0) {
                    pos = n - 1;
                    lost = Lost::Before;
                }
            }
        }
        setCursor(pos);
        // Rows appearing in an empty dataset clear both end flags. Otherwise the flags stay as the
        // last action left them.
        if (wasEmpty)
            m_eof = m_bof = false;
        return lost;
    }

    // --- checks

    void check(const char* after) {
        // First the model must agree with a fresh computation from the table; only then is the
        // dataset compared with the model.
        const QList<qint64> rows = expectedRows();
        if (rows != m_held)
            fail(QStringLiteral("after %1: the model's rows drifted from the table").arg(QLatin1String(after)));
        const QHash<qint64, Values> values = table();
        expectEqual(m_ds->recordCount(), int(rows.size()), "record count");
        // recNo is 1-based, and a cursor of -1 on an empty dataset expects 0.
        expectEqual(m_ds->recNo(), m_cur + 1, "record number");
        expectEqual(m_ds->eof(), m_eof, "eof");
        expectEqual(m_ds->bof(), m_bof, "bof");
        expectEqual(m_ds->isEmpty(), rows.isEmpty(), "empty");
        expectEqual(m_ds->state() == DataSetState::Browse, true, "browse state");
        const Values cur = values.value(m_curRowid);
        checkRow(
            cur, [&](const char* field) { return m_ds->fieldByName(QLatin1String(field)).value(); }, "current");
        // Some rows as a view asks for them.
        const int n = int(rows.size());
        // Checks the first row, the last row, a random row and both neighbours of the cursor. An
        // index outside the rows, such as -1 on an empty dataset, is skipped.
        for (int i : {0, n - 1, below(n), m_cur - 1, m_cur + 1}) {
            if (i < 0 || i >= n)
                continue;
            const Values v = values.value(rows.at(i));
            checkRow(
                v, [&](const char* field) { return m_ds->value(i, m_ds->fieldIndex(QLatin1String(field))); },
                qPrintable(QStringLiteral("view row %1").arg(i)));
        }
    }

    // When no row is expected, all three fields must read null. Otherwise k is compared as a
    // 64-bit integer and tag and note as text, with null state checked separately, so an empty
    // string and null differ.
    template <typename Get> void checkRow(const Values& v, Get get, const char* which) {
        const QVariant k = get("k");
        const QVariant tag = get("tag");
        const QVariant note = get("note");
        if (!v.exists) {
            if (!k.isNull() || !tag.isNull() || !note.isNull())
                fail(QStringLiteral("%1 row: values where there is no row").arg(QLatin1String(which)));
            return;
        }
        if (k.isNull() != v.k.isNull() || k.toLongLong() != v.k.toLongLong())
            fail(QStringLiteral("%1 row: k is %2, the table holds %3")
                     .arg(QLatin1String(which), k.toString(), v.k.toString()));
        if (tag.isNull() != v.tag.isNull() || tag.toString() != v.tag.toString())
            fail(QStringLiteral("%1 row: tag is %2, the table holds %3")
                     .arg(QLatin1String(which), tag.toString(), v.tag.toString()));
        if (note.isNull() != v.note.isNull() || note.toString() != v.note.toString())
            fail(QStringLiteral("%1 row: note is %2 (null %3), the table holds %4 (null %5)")
                     .arg(QLatin1String(which), note.toString())
                     .arg(note.isNull())
                     .arg(v.note.toString())
                     .arg(v.note.isNull()));
    }

    // The action must raise EDatabaseError whose message contains "no longer in the table". Any
    // other database error fails the run, and so does no error at all.
    template <typename F> void expectRowGone(F action, const char* what) {
        try {
            action();
        } catch (const EDatabaseError& e) {
            if (!e.message().contains(QLatin1String("no longer in the table")))
                fail(QStringLiteral("%1: unexpected error %2").arg(QLatin1String(what), e.message()));
            return;
        }
        fail(QStringLiteral("%1: the row was gone, yet no error").arg(QLatin1String(what)));
    }

    // --- set-up

    void setUp() {
        if (!m_dir.isValid())
            fail(QStringLiteral("no temporary folder"));
        // Connections from an earlier run or test are closed before the alias points to this run's
        // file.
        Database::closeAll();
        Database::registerAlias(kMainAlias, m_dir.filePath(QStringLiteral("model.sqlite")));
        // What is checked here is what the datasets answer, not what reaches the disk: no waiting for it.
        QSqlQuery(Database::connection(kMainAlias)).exec(QStringLiteral("PRAGMA synchronous=OFF"));
        Database::exec(kMainAlias, QStringLiteral("CREATE TABLE M (k INTEGER, tag TEXT, note TEXT)"));
        // Sizes include an empty and a tiny table and values on either side of 200, 400 and 800.
        // OVEX_MODEL_ROWS replaces the pick.
        static const int sizes[] = {0, 1, 2, 3, 199, 200, 201, 399, 400, 401, 799, 800, 801, 802, 1000, 1601};
        const int rows = m_startRows >= 0 ? m_startRows : sizes[below(int(std::size(sizes)))];
        {
            // All starting rows go in one transaction, committed before any dataset opens.
            Transaction tx;
            qint64 rowid = 0;
            for (int i = 0; i < rows; ++i) {
                rowid += chance(15) ? 2 + below(6) : 1; // gaps in the rowids
                Database::exec(kMainAlias, QStringLiteral("INSERT INTO M (rowid, k, tag, note) VALUES (?, ?, ?, ?)"),
                               {rowid, randomK(), randomTag(), randomNote()});
            }
            tx.commit();
        }
        {
            // A second, separate connection to the same file, used by otherProgram as another
            // program would use it.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kOther);
            db.setDatabaseName(Database::aliasFile(kMainAlias));
            // Lets this connection wait up to ten seconds for a lock held by the main connection
            // instead of failing at once.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
            if (!db.open())
                fail(QStringLiteral("second connection: ") + db.lastError().text());
            QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=OFF"));
        }
        m_kind = Kind(below(4));
        note(QStringLiteral("%1 rows, %2").arg(rows).arg(QLatin1String(kKindNames[m_kind])));
        if (m_kind == TableKind) {
            m_ds = std::make_unique<Table>(kMainAlias, QStringLiteral("M"));
        } else {
            // Indexed by m_kind. The empty text for TableKind is never used, and the last text
            // matches the order that readWholeOrder computes.
            static const char* const texts[] = {"", "select * from M", "select * from M where k % 3 <> :m",
                                                "select * from M where k % 3 <> :m order by k, rowid"};
            auto q = std::make_unique<Query>(kMainAlias, QLatin1String(texts[m_kind]));
            // A live query accepts edits, appends and deletes. The parameter m is 0, which gives
            // the where k % 3 <> 0 that selectedByQuery models.
            q->setRequestLive(true);
            q->setParam(QStringLiteral("m"), 0);
            m_ds = std::move(q);
        }
        // The filter text is set once; filter() only switches it on and off.
        m_ds->setFilterText(QStringLiteral("tag='A'"));
        // Opened before the dataset under test, so it exists for otherDataSet from the first step.
        m_other = std::make_unique<Table>(kMainAlias, QStringLiteral("M"));
        m_other->open();
        openDataSet();
    }

    // Gives -5 to 54, so negative values, zero and multiples of 3 all occur.
    QVariant randomK() { return qint64(below(60)) - 5; }
    // Eight entries with "A" twice, so the filter matches more often. About 8 percent of tags are
    // a null string.
    QVariant randomTag() {
        static const char* const tags[] = {"A", "A", "B", "a", "\xC5\xBF", "K", "\xE2\x84\xAA", "s"};
        if (chance(8))
            return QVariant(QMetaType(QMetaType::QString));
        return QString::fromUtf8(tags[below(int(std::size(tags)))]);
    }
    // A null note about 30 percent of the time; otherwise "n" followed by 0 to 999.
    QVariant randomNote() {
        if (chance(30))
            return QVariant(QMetaType(QMetaType::QString));
        return QStringLiteral("n%1").arg(below(1000));
    }

    // Opening resets the whole model: no kept rows, no mark and nothing pending. The cursor is on
    // the first row with bof set, and eof is set only when there are no rows.
    void openDataSet() {
        m_ds->open();
        m_kept.clear();
        m_keptValues.clear();
        m_mark = Mark();
        m_restorePending = false;
        m_dirty = false;
        if (m_kind == ReadWhole)
            readWholeOrder();
        m_held = expectedRows();
        setCursor(m_held.isEmpty() ? -1 : 0);
        m_bof = true;
        m_eof = m_held.isEmpty();
    }

    // --- one step

    void step() {
        // Percent shares: 30 move, 12 edit, 10 append, 5 delete, 4 refresh, 5 locate, 3 filter, 2
        // sum, 1 reopen, 1 scan, 7 other program, 5 statement, 6 other dataset, and 9 begin or end
        // a transaction.
        const int pick = below(100);
        if (pick < 30)
            move();
        else if (pick < 42)
            editRow();
        else if (pick < 52)
            appendRow();
        else if (pick < 57)
            deleteRow();
        else if (pick < 61)
            refresh();
        else if (pick < 66)
            locate();
        else if (pick < 69)
            filter();
        else if (pick < 71)
            sum();
        else if (pick < 72)
            reopen();
        else if (pick < 73)
            scan();
        else if (pick < 80)
            otherProgram();
        else if (pick < 85)
            statement();
        else if (pick < 91)
            otherDataSet();
        else
            transaction();
    }

    // A move of the dataset. When a row is being edited or appended the move posts it first: afterPost then
    // brings the model up to that point.
    void moveOnly(int how, const std::function<void()>& afterPost = {}) {
        // Mostly short moves, plus jumps of 199, 200, 201, 799, 800 and 1000. One move in five
        // instead takes any distance from -1500 to 1500.
        static const int distances[] = {1, 1, 1, -1, -1, 2, -2, 0, 199, -199, 200, -200, 201, 799, -800, 1000};
        // Record numbers from -1 to size+1, so numbers below 1 and past the end are both tried.
        const int recNo = below(int(m_held.size()) + 3) - 1;
        const int distance = chance(80) ? distances[below(int(std::size(distances)))] : below(3001) - 1500;
        // how is 0 for first, 1 for last, 2 for a record number, and anything higher for a
        // relative move.
        switch (how) {
        case 0:
            m_ds->first();
            break;
        case 1:
            m_ds->last();
            break;
        case 2:
            m_ds->setRecNo(recNo);
            break;
        default:
            m_ds->moveBy(distance);
            break;
        }
        // The move may post a pending edit before it moves. The model must apply that post before
        // it syncs and moves, in the same order as the dataset.
        if (afterPost)
            afterPost();
        const Lost lost = modelSync();
        const int n = int(m_held.size());
        switch (how) {
        case 0:
            note(QStringLiteral("first"));
            // First and last ignore where the sync left the cursor. On an empty dataset first
            // leaves the cursor at -1 and sets both ends.
            setCursor(n == 0 ? -1 : 0);
            m_bof = true;
            m_eof = n == 0;
            break;
        case 1:
            note(QStringLiteral("last"));
            setCursor(n - 1);
            m_eof = true;
            m_bof = n == 0;
            break;
        case 2: {
            note(QStringLiteral("set record number %1").arg(recNo));
            if (n > 0) {
                // The record number is 1-based and clamped to the rows, so -1 goes to the first
                // row and size+1 to the last. On an empty dataset nothing changes.
                setCursor(qBound(0, recNo - 1, n - 1));
                m_eof = m_bof = false;
            }
            break;
        }
        default: {
            note(QStringLiteral("move by %1").arg(distance));
            if (n == 0) {
                m_eof = m_bof = true;
                break;
            }
            // When the sync already moved the cursor one row forward (After), that counts as one
            // step of a forward move; Before counts as one step of a backward move. For example,
            // after Lost::After at index 1, moveBy(2) ends at index 2.
            int steps = distance;
            if (lost == Lost::After && steps > 0)
                --steps;
            else if (lost == Lost::Before && steps < 0)
                ++steps;
            // A zero move leaves the cursor where the sync put it, with both end flags unchanged.
            if (distance == 0)
                break;
            // A move past either end stops on the last or first row and sets eof or bof. For
            // example, 5 rows, cursor 3 and moveBy(2) give index 4 with eof set.
            long target = long(m_cur) + steps;
            m_eof = m_bof = false;
            if (target >= n) {
                target = n - 1;
                m_eof = true;
            } else if (target < 0) {
                target = 0;
                m_bof = true;
            }
            setCursor(int(target));
            break;
        }
        }
    }

    // below(6) gives a relative move half of the time.
    void move() {
        moveOnly(below(6));
        check("move");
    }

    // Sets random fields of the row being edited or appended; sometimes tries a number that does not fit first.
    void setFields() {
        // The value does not fit 32 bits, so the field must refuse it with EConvertError.
        // Accepting it fails the run.
        if (chance(5)) {
            try {
                m_ds->fieldByName(QStringLiteral("k")).setValue(qint64(3000000000LL));
                fail(QStringLiteral("a number wider than 32 bits was taken"));
            } catch (const EConvertError&) {
            }
        }
        // A mask from 1 to 7, so at least one of k, tag and note changes.
        const int which = 1 + below(7);
        if (which & 1)
            m_ds->fieldByName(QStringLiteral("k")).setValue(randomK());
        if (which & 2)
            m_ds->fieldByName(QStringLiteral("tag")).setValue(randomTag());
        if (which & 4) {
            const QVariant n = randomNote();
            // A null note is written half the time by clear() and half by setting a null value;
            // both must read as null.
            if (n.isNull() && chance(50))
                m_ds->fieldByName(QStringLiteral("note")).clear();
            else
                m_ds->fieldByName(QStringLiteral("note")).setValue(n);
        }
    }

    // Another writer sometimes acts while a row is being edited or appended.
    void maybeWriteDuringEdit() {
        // The write lands between the dataset's edit and its post, so the post sees rows that
        // someone else has changed. otherProgram is skipped while a transaction is open.
        if (chance(10))
            statement();
        else if (chance(5) && !m_tx)
            otherProgram(true);
    }

    // Only the first write of each transaction sets the mark; later writes in the same transaction
    // keep it.
    void markWrite() {
        if (!m_tx)
            return;
        if (!m_mark.set || m_mark.txId != m_txId) {
            m_mark.set = true;
            m_mark.txId = m_txId;
            m_mark.rowid = m_curRowid;
            m_mark.pos = m_cur;
        }
    }

    // Whether the query's own where selects the row as it now stands in the table.
    bool selectedNow(qint64 rowid) {
        const Values v = table().value(rowid);
        return selectedByQuery(v);
    }

    // The model's side of a post: the rows and cursor after the write.
    void modelPostEdit(qint64 rowid, bool inSync) {
        // Read whole keeps every row it posted, and a live where keeps a posted row that its where
        // no longer selects.
        keepPosted(rowid, m_kind == ReadWhole || (m_kind == LiveWhere && !selectedNow(rowid)));
        // When someone else wrote during the edit, the post leads to a reread with the cursor on
        // the posted row. The end flags are then set only for an empty result.
        if (!inSync) {
            modelSync(true, rowid);
            m_eof = m_bof = m_held.isEmpty();
            return;
        }
        const QList<qint64> rows = expectedRows();
        // A row still shown keeps its index, since neither rowid order nor the read whole order
        // moves it.
        if (rows.contains(rowid)) {
            m_held = rows;
            return;
        }
        // A posted row that is no longer shown, for example because its new tag fails the filter,
        // leaves the cursor on the row that took its index, or on the new last row.
        m_held = rows;
        const int n = int(rows.size());
        setCursor(qMin(m_cur, n - 1));
        m_eof = m_bof = n == 0;
    }

    // The new row's rowid is the table's largest, so in rowid order it is last. In read whole it
    // is added at the end of the order, and the cursor goes to it there, or to the last row if the
    // filter hides it.
    void modelPostInsert(qint64 rowid, bool inSync) {
        keepPosted(rowid, m_kind == ReadWhole || (m_kind == LiveWhere && !selectedNow(rowid)));
        if (!inSync) {
            modelSync(true, rowid);
            m_eof = m_bof = m_held.isEmpty();
            return;
        }
        if (m_kind == ReadWhole)
            m_order.append(rowid);
        m_held = expectedRows();
        const int n = int(m_held.size());
        const int at = int(m_held.indexOf(rowid));
        setCursor(m_kind == ReadWhole && at >= 0 ? at : n - 1);
        m_eof = m_bof = n == 0;
    }

    // The model takes the new row's rowid as the largest rowid in the table.
    qint64 lastRowid() {
        QSqlQuery q = sql(QStringLiteral("SELECT max(rowid) FROM M"));
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    // Ends an edit or append: post, post by moving, or cancel.
    void finishEdit(bool inserting, qint64 editedRowid) {
        // Two in ten cancel, three post directly, and five post by moving.
        const int how = below(10);
        if (how < 2) {
            note(QStringLiteral("cancel"));
            // The cursor from before the append. After a cancel with no outside change, the cursor
            // goes back there, clamped to the rows.
            const int insertReturn = m_cur;
            const bool changed = m_dirty || m_restorePending;
            m_ds->cancel();
            modelSync();
            if (inserting) {
                if (!changed)
                    setCursor(qMin(insertReturn, int(m_held.size()) - 1));
                m_eof = m_bof = m_held.isEmpty();
            }
            check("cancel");
            return;
        }
        // Taken before markWrite and the post, because modelSync inside the post clears m_dirty
        // and m_restorePending.
        const bool inSync = !m_dirty && !m_restorePending;
        markWrite();
        // An edited row that someone else deleted must be refused at post. The dataset is then
        // cancelled and resynced.
        if (!inserting && !table().contains(editedRowid)) {
            note(QStringLiteral("post of a row deleted meanwhile"));
            expectRowGone([&] { m_ds->post(); }, "post");
            m_ds->cancel();
            modelSync();
            check("cancel after a refused post");
            return;
        }
        // Both post paths share this, so lastRowid is read only after the dataset has written the
        // row.
        const auto modelPost = [&] {
            if (inserting)
                modelPostInsert(lastRowid(), inSync);
            else
                modelPostEdit(editedRowid, inSync);
        };
        if (how < 5) {
            note(inserting ? QStringLiteral("post new row") : QStringLiteral("post edit"));
            m_ds->post();
            modelPost();
            check("post");
            return;
        }
        note(inserting ? QStringLiteral("post new row by moving") : QStringLiteral("post edit by moving"));
        // The post happens inside the move, and modelPost runs before the move's own modelling.
        moveOnly(below(6), modelPost);
        check("post and move");
    }

    void editRow() {
        // If the current row has gone since the last sync, editing it must be refused with the
        // row-gone error.
        const Lost lost = modelSync();
        note(QStringLiteral("edit"));
        if (lost != Lost::No) {
            expectRowGone([&] { m_ds->edit(); }, "edit");
            check("refused edit");
            return;
        }
        m_ds->edit();
        // Editing an empty dataset must switch to Insert. This is then modelled as an append with
        // no rowid to edit.
        const bool inserting = m_held.isEmpty();
        expectEqual(m_ds->state() == DataSetState::Insert, inserting, "edit of an empty dataset appends");
        if (inserting)
            m_eof = m_bof = false;
        setFields();
        maybeWriteDuringEdit();
        finishEdit(inserting, inserting ? -1 : m_curRowid);
    }

    void appendRow() {
        // Syncs first, so the model's cursor is the one the append leaves behind and a cancel
        // returns to.
        modelSync();
        note(QStringLiteral("append"));
        m_ds->append();
        m_eof = m_bof = false;
        setFields();
        maybeWriteDuringEdit();
        finishEdit(true, -1);
    }

    void deleteRow() {
        // A current row that has gone must be refused in the same way as an edit.
        const Lost lost = modelSync();
        note(QStringLiteral("delete"));
        if (lost != Lost::No) {
            expectRowGone([&] { m_ds->deleteRecord(); }, "delete");
            check("refused delete");
            return;
        }
        // With no rows, delete must raise EDatabaseError of any message.
        if (m_held.isEmpty()) {
            try {
                m_ds->deleteRecord();
                fail(QStringLiteral("deleting in an empty dataset raised nothing"));
            } catch (const EDatabaseError&) {
            }
            check("delete in an empty dataset");
            return;
        }
        // The mark is taken before the delete, so a rollback goes back to the deleted row and
        // position.
        markWrite();
        const qint64 rowid = m_curRowid;
        m_ds->deleteRecord();
        forgetKept(rowid);
        m_order.removeAll(rowid);
        m_held = expectedRows();
        const int n = int(m_held.size());
        // The next row takes the deleted row's index, or the last row does when the deleted one
        // was last. Both end flags are set only when nothing is left.
        setCursor(qMin(m_cur, n - 1));
        m_eof = m_bof = n == 0;
        check("delete");
    }

    void refresh() {
        note(QStringLiteral("refresh"));
        m_ds->refresh();
        // With no kept rows, no read whole and no outside change, a refresh rereads the same rows
        // and only clamps the cursor. Otherwise it is a full resync that also forgets kept rows.
        if (m_kind != ReadWhole && m_kept.isEmpty() && !m_dirty && !m_restorePending) {
            const int n = int(m_held.size());
            setCursor(n == 0 ? -1 : qBound(0, m_cur, n - 1));
        } else {
            modelSync(true, -1, true);
        }
        m_eof = m_bof = m_held.isEmpty();
        check("refresh");
    }

    void locate() {
        modelSync();
        const QHash<qint64, Values> values = table();
        int found = -1;
        if (chance(50)) {
            // Gives -8 to 61, a little wider than randomK, so searches for values that no row
            // holds occur too.
            const qint64 k = qint64(below(70)) - 8;
            note(QStringLiteral("locate k %1").arg(k));
            for (int i = 0; i < m_held.size() && found < 0; ++i) {
                const QVariant have = values.value(m_held.at(i)).k;
                if (!have.isNull() && have.toLongLong() == k)
                    found = i;
            }
            expectEqual(m_ds->locate(QStringLiteral("k"), {k}), found >= 0, "locate k");
        } else {
            static const char* const wanted[] = {"a", "A", "S", "s", "k", "\xE2\x84\xAA", "\xC5\xBF", "b", "x"};
            const QString w = QString::fromUtf8(wanted[below(int(std::size(wanted)))]);
            const bool partial = chance(50);
            note(QStringLiteral("locate tag %1%2").arg(w, partial ? QStringLiteral(" partial") : QString()));
            for (int i = 0; i < m_held.size() && found < 0; ++i) {
                const QString tag = values.value(m_held.at(i)).tag.toString();
                if (partial ? tag.startsWith(w, Qt::CaseInsensitive) : tag.compare(w, Qt::CaseInsensitive) == 0)
                    found = i;
            }
            // Tag searches are always case-insensitive, and a partial search compares only the
            // start of the tag. Qt's case-insensitive comparison gives the expected answer.
            const LocateOptions options = loCaseInsensitive | (partial ? loPartialKey : 0);
            expectEqual(m_ds->locate(QStringLiteral("tag"), {w}, options), found >= 0, "locate tag");
        }
        // A match moves the cursor to the first matching row in shown order and clears both ends.
        // A miss leaves the cursor and flags as they were.
        if (found >= 0) {
            setCursor(found);
            m_eof = m_bof = false;
        }
        check("locate");
    }

    void filter() {
        modelSync();
        // Switching the filter puts the cursor on the first row that it shows, with bof set.
        m_filtered = !m_filtered;
        note(m_filtered ? QStringLiteral("filter on") : QStringLiteral("filter off"));
        m_ds->setFiltered(m_filtered);
        m_held = expectedRows();
        setCursor(m_held.isEmpty() ? -1 : 0);
        m_bof = true;
        m_eof = m_held.isEmpty();
        check("filter");
    }

    void sum() {
        modelSync();
        note(QStringLiteral("sum"));
        const QHash<qint64, Values> values = table();
        // The sum over the shown rows only. A null k reads as 0 through toLongLong, so it adds
        // nothing.
        qint64 expected = 0;
        for (qint64 r : std::as_const(m_held))
            expected += values.value(r).k.toLongLong();
        expectEqual(m_ds->sumOf({QStringLiteral("k")}).value(0), expected, "sum of k");
        check("sum");
    }

    // Closing and opening must give the same state as a first open.
    void reopen() {
        note(QStringLiteral("close and open"));
        m_ds->close();
        openDataSet();
        check("open");
    }

    // Every row from first to last, as a report reads them.
    void scan() {
        modelSync();
        note(QStringLiteral("scan"));
        QStringList ks;
        // Reads k on each row through next until eof. Afterwards the cursor is on the last row
        // with eof set, and bof is set only when there were no rows.
        for (m_ds->first(); !m_ds->eof(); m_ds->next())
            ks.append(m_ds->fieldByName(QStringLiteral("k")).asString());
        const QHash<qint64, Values> values = table();
        QStringList expected;
        for (qint64 r : std::as_const(m_held))
            expected.append(values.value(r).k.toString());
        if (ks != expected)
            fail(QStringLiteral("a scan read %1 rows, the table gives %2").arg(ks.size()).arg(expected.size()));
        const int n = int(m_held.size());
        setCursor(n - 1);
        m_eof = true;
        m_bof = n == 0;
        check("scan");
    }

    // A random existing row, the dataset's current one more often than not.
    qint64 someRow() {
        // The current row 40 percent of the time; otherwise any rowid of the table. Returns -1
        // when the table is empty.
        if (m_curRowid >= 0 && chance(40))
            return m_curRowid;
        const QList<qint64> all = rowids(QStringLiteral("SELECT rowid FROM M"));
        return all.isEmpty() ? -1 : all.at(below(int(all.size())));
    }

    void otherProgram(bool quiet = false) {
        if (m_tx)
            return; // this program holds the file's write lock
        // One to three writes through the second connection, each committing on its own, so the
        // dataset only learns of them through data_version.
        QSqlQuery q(QSqlDatabase::database(kOther, false));
        const int statements = 1 + below(3);
        for (int i = 0; i < statements; ++i) {
            const int what = below(3);
            const qint64 row = someRow();
            bool ok = true;
            if (what == 0 || row < 0) {
                q.prepare(QStringLiteral("INSERT INTO M (rowid, k, tag, note) VALUES (?, ?, ?, ?)"));
                // Half the inserts leave the rowid null for SQLite to pick; the rest choose one to
                // four above the current largest, which can leave a gap.
                q.addBindValue(chance(50) ? QVariant(QMetaType(QMetaType::LongLong))
                                          : QVariant(lastRowid() + 1 + below(4)));
                q.addBindValue(randomK());
                q.addBindValue(randomTag());
                q.addBindValue(randomNote());
                ok = q.exec();
            } else if (what == 1) {
                q.prepare(QStringLiteral("UPDATE M SET k = ?, tag = ? WHERE rowid = ?"));
                q.addBindValue(randomK());
                q.addBindValue(randomTag());
                q.addBindValue(row);
                ok = q.exec();
            } else {
                q.prepare(QStringLiteral("DELETE FROM M WHERE rowid = ?"));
                q.addBindValue(row);
                ok = q.exec();
            }
            if (!ok)
                fail(QStringLiteral("other program: ") + q.lastError().text());
            if (!quiet)
                note(QStringLiteral("other program: %1").arg(q.lastQuery().section(QLatin1Char(' '), 0, 0)));
        }
        // Marks the dataset as due to reread at its next action, even when the writes left the
        // same rows.
        m_dirty = true;
    }

    // Writes through the main alias outside any dataset: an insert, an update of k and note, or a
    // delete of a random row.
    void statement() {
        const qint64 row = someRow();
        const int what = below(3);
        if (what == 0 || row < 0) {
            Database::exec(kMainAlias, QStringLiteral("INSERT INTO M (k, tag, note) VALUES (?, ?, ?)"),
                           {randomK(), randomTag(), randomNote()});
            note(QStringLiteral("statement: insert"));
        } else if (what == 1) {
            Database::exec(kMainAlias, QStringLiteral("UPDATE M SET k = ?, note = ? WHERE rowid = ?"),
                           {randomK(), randomNote(), row});
            note(QStringLiteral("statement: update %1").arg(row));
        } else {
            Database::exec(kMainAlias, QStringLiteral("DELETE FROM M WHERE rowid = ?"), {row});
            note(QStringLiteral("statement: delete %1").arg(row));
        }
        m_dirty = true;
    }

    void otherDataSet() {
        note(QStringLiteral("other dataset writes"));
        // The write generation of M tells whether the other dataset really wrote. A refused edit
        // or delete must not make the model reread.
        const quint64 before = Database::writeGeneration(kMainAlias, QStringLiteral("M"));
        try {
            const int what = below(3);
            if (what == 0 || m_other->isEmpty()) {
                m_other->append();
                m_other->fieldByName(QStringLiteral("k")).setValue(randomK());
                m_other->fieldByName(QStringLiteral("tag")).setValue(randomTag());
                m_other->post();
            } else {
                // A random 1-based record of the other dataset, edited or deleted.
                m_other->setRecNo(1 + below(m_other->recordCount()));
                if (what == 1) {
                    m_other->edit();
                    m_other->fieldByName(QStringLiteral("tag")).setValue(randomTag());
                    m_other->fieldByName(QStringLiteral("k")).setValue(randomK());
                    m_other->post();
                } else {
                    m_other->deleteRecord();
                }
            }
        } catch (const EDatabaseError&) {
            m_other->cancel(); // its row went, or it had none
        }
        // Only a change of the generation counts as a write by someone else.
        if (Database::writeGeneration(kMainAlias, QStringLiteral("M")) != before)
            m_dirty = true;
    }

    // With no transaction open, a step begins one. With one open, it commits or rolls back, each
    // half the time.
    void transaction() {
        if (!m_tx) {
            note(QStringLiteral("begin"));
            m_tx.emplace(kMainAlias);
            ++m_txId;
            return;
        }
        endTransaction(chance(50));
    }

    // A commit changes nothing that the dataset shows. A rollback restores rows, so the dataset is
    // due to reread, and the marked cursor is restored if a write of this transaction set it.
    void endTransaction(bool commit) {
        if (!m_tx)
            return;
        if (commit) {
            note(QStringLiteral("commit"));
            m_tx->commit();
            m_tx.reset();
            return;
        }
        note(QStringLiteral("roll back"));
        m_tx.reset();
        ++m_rollbacks;
        m_dirty = true;
        if (m_mark.set && m_mark.txId == m_txId)
            m_restorePending = true;
    }
};

// Returns the fallback when the variable is missing or is not a number.
quint64 envNumber(const char* name, quint64 fallback) {
    bool ok = false;
    const quint64 v = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? v : fallback;
}

} // namespace

// Test slots for the model runs and for the cases of rows posted outside a live query's where.
class TstDataSetModel : public QObject {
    Q_OBJECT

private slots:
    void randomSequences_data();
    void randomSequences();
    void seedsThatFailed_data();
    void seedsThatFailed();
    void keptRowIsTheRowPosted_data();
    void keptRowIsTheRowPosted();
    void gridAppendOutsideWhereThenUpAndDelete_data();
    void gridAppendOutsideWhereThenUpAndDelete();
};

void TstDataSetModel::randomSequences_data() {
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("rows");
    // Without OVEX_MODEL_ROWS, the fallback converts to -1, which lets each run pick a size from
    // its list.
    const int rows = int(envNumber("OVEX_MODEL_ROWS", quint64(-1)));
    if (qEnvironmentVariableIsSet("OVEX_MODEL_SEED")) {
        const quint64 first = envNumber("OVEX_MODEL_SEED", 1);
        const quint64 seeds = envNumber("OVEX_MODEL_SEEDS", 1);
        const int steps = int(envNumber("OVEX_MODEL_STEPS", 2000));
        for (quint64 s = first; s < first + seeds; ++s)
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(s))) << s << steps << rows;
        return;
    }
    // Fixed seeds, so that every run checks the same sequences; long runs take others from the environment.
    const int steps = int(envNumber("OVEX_MODEL_STEPS", 500));
    for (quint64 s = 1; s <= 8; ++s)
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(s))) << s << steps << rows;
}

// The seed decides the whole run. The failure text names the seed, the kind, the step and the last
// actions.
void TstDataSetModel::randomSequences() {
    QFETCH(quint64, seed);
    QFETCH(int, steps);
    QFETCH(int, rows);
    ModelRun run(seed, steps, rows);
    const QString failure = run.run();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// Sequences that once went wrong, kept as they were found: seed, steps up to the step that failed, rows at the
// start (-1: a size near a page edge). Seeds 1 to 8, which every run checks, failed too.
void TstDataSetModel::seedsThatFailed_data() {
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("rows");
    QTest::newRow("9: a number wider than 32 bits stored cut") << quint64(9) << 3 << -1;
    QTest::newRow("10: live where, rows of another program not counted") << quint64(10) << 10 << -1;
    QTest::newRow("11: current row read by position after another writer") << quint64(11) << 3 << -1;
    QTest::newRow("12: a number wider than 32 bits stored cut") << quint64(12) << 17 << -1;
    QTest::newRow("13: rows of another program not counted") << quint64(13) << 10 << -1;
    QTest::newRow("15: a number wider than 32 bits stored cut") << quint64(15) << 15 << -1;
    QTest::newRow("16: read whole, a view row of the old rows") << quint64(16) << 8 << -1;
    // Cursor sent back to a row of an earlier, committed transaction when a later one rolled back.
    QTest::newRow("14: rollback of a later transaction") << quint64(14) << 330 << -1;
    QTest::newRow("17: rollback of a later transaction, live where") << quint64(17) << 330 << -1;
    QTest::newRow("23: rollback of a later transaction") << quint64(23) << 310 << -1;
    QTest::newRow("30: rollback of a later transaction, read whole") << quint64(30) << 290 << -1;
    // A row posted outside the query's where stayed shown by its rowid, which SQLite gives to the next new row once
    // the posted row is deleted or rolled back: the query showed, edited and deleted that other row.
    QTest::newRow("569: live where, kept row deleted, its rowid taken") << quint64(569) << 17 << -1;
    QTest::newRow("50: live where, kept row rolled back, its rowid taken") << quint64(50) << 52 << -1;
    QTest::newRow("241: read whole, kept row deleted, another deleted in its place") << quint64(241) << 64 << -1;
    QTest::newRow("504: live where, kept row changed by another dataset, then edited") << quint64(504) << 5 << -1;
}

// The columns are the same as randomSequences, so that slot runs each row unchanged.
void TstDataSetModel::seedsThatFailed() {
    randomSequences();
}

namespace {

// What happens after a live query posted a row its where does not select.
enum AfterKept { Nothing, OtherRolledBack, DeletedThenTaken, RolledBackThenTaken, ChangedElsewhere };

} // namespace

// after selects what happens once the posted row exists. shown lists the ids the query must show,
// with the posted id 100 present only while it is still that row.
void TstDataSetModel::keptRowIsTheRowPosted_data() {
    QTest::addColumn<int>("after");
    QTest::addColumn<QStringList>("shown");
    const QStringList withPosted{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("100")};
    const QStringList without{QStringLiteral("1"), QStringLiteral("2")};
    QTest::newRow("nothing else") << int(Nothing) << withPosted;
    QTest::newRow("a transaction of other writes rolled back") << int(OtherRolledBack) << withPosted;
    QTest::newRow("deleted by a statement, its rowid taken by another dataset") << int(DeletedThenTaken) << without;
    QTest::newRow("its post rolled back, its rowid taken by another dataset") << int(RolledBackThenTaken) << without;
    QTest::newRow("changed by a statement") << int(ChangedElsewhere) << without;
}

// A query over the rows with g = 0 appends id 100 with g = 1: it stays shown, last, until a refresh, but only
// while it is that row. A row that took its rowid is neither shown nor deleted through the query.
void TstDataSetModel::keptRowIsTheRowPosted() {
    QFETCH(int, after);
    QFETCH(QStringList, shown);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Database::closeAll();
    Database::registerAlias(kMainAlias, dir.filePath(QStringLiteral("kept.sqlite")));
    Database::exec(kMainAlias, QStringLiteral("CREATE TABLE T (id INTEGER, g INTEGER)"));
    for (int id : {1, 2})
        Database::exec(kMainAlias, QStringLiteral("INSERT INTO T (id, g) VALUES (?, 0)"), {id});
    const auto stored = [](int id) {
        QSqlQuery q(Database::connection(kMainAlias));
        q.prepare(QStringLiteral("SELECT count(*) FROM T WHERE id = ?"));
        q.addBindValue(id);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    };
    {
        Query query(kMainAlias, QStringLiteral("select * from T where g = 0"));
        query.setRequestLive(true);
        query.open();
        const auto appendOutsideWhere = [&] {
            query.append();
            query.fieldByName(QStringLiteral("id")).setValue(100);
            query.fieldByName(QStringLiteral("g")).setValue(1);
            query.post();
        };
        const auto otherAppends = [] {
            Table other(kMainAlias, QStringLiteral("T"));
            other.open();
            other.append();
            other.fieldByName(QStringLiteral("id")).setValue(200);
            other.fieldByName(QStringLiteral("g")).setValue(5);
            other.post();
        };
        // The Transaction goes out of scope without a commit, so the append is rolled back and the
        // query is left holding a posted row that no longer exists.
        if (after == RolledBackThenTaken) {
            Transaction transaction;
            appendOutsideWhere();
        } else {
            appendOutsideWhere();
        }
        // In the two "taken" cases the other dataset's insert receives the next rowid, which is
        // the one the posted row had, since SQLite gives max(rowid)+1.
        switch (after) {
        case OtherRolledBack: {
            Transaction transaction;
            Database::exec(kMainAlias, QStringLiteral("INSERT INTO T (id, g) VALUES (7, 0)"));
            break;
        }
        case DeletedThenTaken:
            Database::exec(kMainAlias, QStringLiteral("DELETE FROM T WHERE id = 100"));
            otherAppends();
            break;
        case RolledBackThenTaken:
            otherAppends();
            break;
        case ChangedElsewhere:
            Database::exec(kMainAlias, QStringLiteral("UPDATE T SET id = 101 WHERE id = 100"));
            break;
        default:
            break;
        }

        // Reads every shown id by position, as a view would.
        query.first();
        QStringList ids;
        for (int i = 0; i < query.recordCount(); ++i)
            ids.append(query.value(i, query.fieldIndex(QStringLiteral("id"))).toString());
        QCOMPARE(ids, shown);
        // Delete on the last row shown deletes that row and nothing else.
        query.last();
        // The id on the last row must be the last of shown. In the "taken" cases that is 2, not
        // the row with id 200.
        const int last = query.fieldByName(QStringLiteral("id")).asInteger();
        QCOMPARE(last, shown.last().toInt());
        query.deleteRecord();
        // The delete removed exactly the row shown. In the "taken" cases the row with id 200 must
        // still be there.
        QCOMPARE(stored(last), 0);
        if (after == DeletedThenTaken || after == RolledBackThenTaken)
            QCOMPARE(stored(200), 1);
    }
    Database::closeAll();
}

// The payout-slip return window lists overdue payouts through a live query with a "where". A row appended in its
// grid is not overdue: it stays shown, last, and the grid's current row is the dataset's, so Up and a deletion
// reach the row the user sees, and nothing else.
void TstDataSetModel::gridAppendOutsideWhereThenUpAndDelete_data() {
    // Each P row is overdue and listed by the window's query; each R row is not. 300 rows give a
    // list larger than the 100-row case.
    QTest::addColumn<int>("overdue");
    QTest::newRow("100 overdue payouts") << 100;
    QTest::newRow("300 overdue payouts") << 300;
}

void TstDataSetModel::gridAppendOutsideWhereThenUpAndDelete() {
    QFETCH(int, overdue);
    // An installation with the edition installed, dialogs answered by the hook and a fixed clock;
    // the final lines undo all three in reverse.
    Installation inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    ovex::installEdition(receive::makeEdition());
    MessageHook::install();
    Clock::setNow(QDateTime(QDate(2024, 1, 28), QTime(10, 0, 0)));
    const auto payout = [&](const QString& number, const QString& status) {
        inst.insertRow(QStringLiteral("TbPay"), {{QStringLiteral("PayNum"), number},
                                                 {QStringLiteral("PDate"), QStringLiteral("2024/01/01")},
                                                 {QStringLiteral("ReturnStatus"), status},
                                                 {QStringLiteral("AmountDay"), QStringLiteral("0")},
                                                 {QStringLiteral("PayCoin1"), 10}});
    };
    // Pairs of payouts: P rows with status "1", which the window lists, and R rows with status
    // "0", which it does not, as the record count check shows.
    for (int i = 1; i <= overdue; ++i) {
        payout(QStringLiteral("P%1").arg(i), QStringLiteral("1"));
        payout(QStringLiteral("R%1").arg(i), QStringLiteral("0"));
    }
    const auto stored = [](const QString& number) {
        QSqlQuery q(Database::connection(kMainAlias));
        q.prepare(QStringLiteral("SELECT count(*) FROM TbPay WHERE PayNum = ?"));
        q.addBindValue(number);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    };
    {
        TfrmReturnStatus w;
        w.show();
        DBGrid* grid = w.DBGrid1;
        DataSet* list = w.Query2;
        QCOMPARE(list->recordCount(), overdue);
        grid->setFocus();
        const auto shownAt = [&](int row) { return grid->model()->index(row, 0).data().toString(); };

        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Insert appends a row in the grid. Typing X then 9 makes the number "X9", and Up posts it
        // and moves to the row above.
        QTest::keyClick(grid, Qt::Key_Insert);
        QCOMPARE(list->state(), DataSetState::Insert);
        QTest::keyClicks(grid, QStringLiteral("X")); // the first key opens the cell's editor
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != grid);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("9"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QTRY_COMPARE(list->state(), DataSetState::Browse);
        QCOMPARE(stored(QStringLiteral("X9")), 1);
        // The new row is shown, last; the grid and the dataset stand on the row above it.
        QCOMPARE(list->recordCount(), overdue + 1);
        QCOMPARE(grid->model()->rowCount(), overdue + 1);
        QCOMPARE(shownAt(overdue), QStringLiteral("X9"));
        QCOMPARE(grid->currentIndex().row(), overdue - 1);
        // The dataset's current row and the grid's current row must both be the last overdue row
        // above the new one.
        QCOMPARE(list->currentRow(), overdue - 1);
        const QString current = list->fieldByName(QStringLiteral("PayNum")).asString();
        QCOMPARE(shownAt(overdue - 1), current);
        QCOMPARE(current, QStringLiteral("P%1").arg(overdue));

        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier); // answered Yes
        QCOMPARE(stored(current), 0);
        QCOMPARE(stored(QStringLiteral("X9")), 1);
        QCOMPARE(stored(QStringLiteral("P%1").arg(overdue - 1)), 1);
        QCOMPARE(list->recordCount(), overdue);
        // After the delete, the new row moves up to take the deleted row's place, and the grid and
        // dataset agree on it.
        QCOMPARE(grid->currentIndex().row(), list->currentRow());
        QCOMPARE(list->fieldByName(QStringLiteral("PayNum")).asString(), QStringLiteral("X9"));
    }
    // Undoes the hook, the clock and the edition, so later tests start without them.
    MessageHook::uninstall();
    Clock::reset();
    ovex::installEdition(nullptr);
}

OVEX_APP_TEST_MAIN(TstDataSetModel)
#include "tst_dataset_model.moc"
