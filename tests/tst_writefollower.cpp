// Which of a module's results belong to a write, and what they say about it:
// the block's result, the commit behind it, the read that checks it.
#include "prj/session/blockrequests.h"
#include "prj/session/writefollower.h"

#include <QtTest>

namespace {

using State = WriteFollower::State;
using Step = WriteFollower::Step;

// The UART block as the window writes it.
ModuleConfig writtenUart()
{
    ModuleConfig config;
    // config.uart is reached through -> and *, so it must hold a UART_CONF before the fields below
    // can be set. Fields not named here keep what UART_CONF() gives them; resultOf starts from the
    // same block, so they can't show up as differences.
    config.uart = UART_CONF();
    config.uart->protocol = 1;
    config.uart->baud = 19200;
    config.uart->stopBits = 1;
    config.uart->parity = 0;
    // The rows that change a field must use other values than these: address 9 against 7 and baud
    // 9600 against 19200 each give one difference.
    config.uart->devAddr = 7;
    return config;
}

// A result as the device functions report it: "W_UART_CONF_V1",
// "W_DEV_CMD_V1 word 5a51 err 3", "R_UART_CONF_V1 address 9". A read
// without changes gives the block as written.
DeviceResult resultOf(const QString &text)
{
    // The first word names the function, the rest come in pairs: "W_DEV_CMD_V1 word 5a51 err 3"
    // gives five parts, with keys at 1 and 3 and their values at 2 and 4.
    const QStringList parts = text.split(QLatin1Char(' '));
    const QMetaEnum funcs = QMetaEnum::fromType<VirMbFunction::EFUNC>();
    DeviceResult result;
    // keyToValue gives -1 for a name the enum lacks and nothing here reports it, so the rows must
    // spell the enumerators exactly.
    result.func = static_cast<VirMbFunction::EFUNC>(funcs.keyToValue(parts.at(0).toLatin1().constData()));
    result.uart = *writtenUart().uart;
    // A last key without a value is skipped, and so is a key not handled below.
    for (int k = 1; k + 1 < parts.size(); k += 2) {
        const QString &key = parts.at(k);
        if (key == QLatin1String("word")) {
            // The word is hexadecimal without a prefix; error, address and baud are decimal.
            result.commandWord = static_cast<quint16>(parts.at(k + 1).toUInt(nullptr, 16));
        } else if (key == QLatin1String("err")) {
            result.err = parts.at(k + 1).toInt();
        } else if (key == QLatin1String("address")) {
            result.uart.devAddr = parts.at(k + 1).toUInt();
        } else if (key == QLatin1String("baud")) {
            result.uart.baud = parts.at(k + 1).toUInt();
        }
    }
    return result;
}

QStringList pathsOf(const QVector<ConfigDiff::Difference> &differences)
{
    QStringList paths;
    for (const ConfigDiff::Difference &difference : differences) {
        // A difference without a field stands for the block as a whole and is listed under the
        // block's name.
        paths << (difference.field ? difference.field->path() : configBlockName(difference.block));
    }
    return paths;
}

} // namespace

// addColumn and QFETCH carry these types through Qt's meta-type system. The macro specialises a
// template, so it has to stand at global scope, outside the unnamed namespace and ahead of the
// first use.
Q_DECLARE_METATYPE(WriteFollower::State)
Q_DECLARE_METATYPE(WriteFollower::Step)

class TestWriteFollower : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: the one ending in _data fills the table, and the slot
    // without the suffix then runs once for each row.
    void shouldJudgeAWriteByItsResults_data();
    void shouldJudgeAWriteByItsResults();
    void shouldJudgeARestartByItsOwnWord_data();
    void shouldJudgeARestartByItsOwnWord();
    void shouldCompareABlockReadByOtherMeans();
};

// results: the module's results in order, "|" between them; taken: for each,
// whether the write awaited it (y/n).
void TestWriteFollower::shouldJudgeAWriteByItsResults_data()
{
    QTest::addColumn<QString>("results");
    QTest::addColumn<QString>("taken");
    QTest::addColumn<State>("state");
    // Only checked when failureCode is not 0; in the other rows Step::Write merely fills the
    // column.
    QTest::addColumn<Step>("failedStep");
    QTest::addColumn<int>("failureCode");
    QTest::addColumn<QStringList>("differences");

    const QString write = QStringLiteral("W_UART_CONF_V1");
    const QString commit = QStringLiteral("W_DEV_CMD_V1 word 5a51");
    const QString read = QStringLiteral("R_UART_CONF_V1");
    // Must join with the same character the test splits on.
    auto sequence = [](const QStringList &results) { return results.join(QLatin1Char('|')); };

    QTest::newRow("nothing answered yet")
        << QString() << QString() << State::Waiting << Step::Write << 0 << QStringList();
    QTest::newRow("written, commit still to come")
        << write << QStringLiteral("y") << State::Waiting << Step::Write << 0 << QStringList();
    QTest::newRow("written and committed: read back due")
        << sequence({write, commit}) << QStringLiteral("yy") << State::ReadBackDue << Step::Write << 0
        << QStringList();
    QTest::newRow("read back as written") << sequence({write, commit, read}) << QStringLiteral("yyy")
                                          << State::Verified << Step::Write << 0 << QStringList();
    // The paths are compared as a list, so their order counts too. They are the names the fields
    // carry in the diff: devAddr appears as uart.address.
    QTest::newRow("read back differs")
        << sequence({write, commit, QStringLiteral("R_UART_CONF_V1 address 9 baud 9600")})
        << QStringLiteral("yyy") << State::Mismatch << Step::Write << 0
        << QStringList{QStringLiteral("uart.address"), QStringLiteral("uart.baud")};
    // Both commands share one function and differ only in their word, so the follower has to look
    // at the word; the write goes on waiting for its own commit.
    QTest::newRow("commit word wrong: a restart's")
        << sequence({write, QStringLiteral("W_DEV_CMD_V1 word 5aa2")}) << QStringLiteral("yn")
        << State::Waiting << Step::Write << 0 << QStringList();
    // The second result is for the right block, but is not awaited either, since no commit has
    // come before it.
    QTest::newRow("result for another block")
        << sequence({QStringLiteral("W_ETH_CONF_V1"), QStringLiteral("R_UART_CONF_V1")})
        << QStringLiteral("nn") << State::Waiting << Step::Write << 0 << QStringList();
    // The early read is not kept for later: after the commit the state is ReadBackDue, not
    // Verified.
    QTest::newRow("read before the commit is no read-back")
        << sequence({write, read, commit}) << QStringLiteral("yny") << State::ReadBackDue << Step::Write << 0
        << QStringList();
    QTest::newRow("error code on the write: failed once the commit answers")
        << sequence({QStringLiteral("W_UART_CONF_V1 err 4"), commit}) << QStringLiteral("yy") << State::Failed
        << Step::Write << 4 << QStringList();
    // The failure can already be read while the state is still Waiting, so hasFailed() and
    // State::Failed are not interchangeable. Only the commit's answer, as in the row above, ends
    // the wait.
    QTest::newRow("error code on the write, commit still to come")
        << QStringLiteral("W_UART_CONF_V1 err 4") << QStringLiteral("y") << State::Waiting << Step::Write << 4
        << QStringList();
    QTest::newRow("error on the commit")
        << sequence({write, QStringLiteral("W_DEV_CMD_V1 word 5a51 err 2")}) << QStringLiteral("yy")
        << State::Failed << Step::Commit << 2 << QStringList();
    // Without "word" the result does not carry 5a51, yet with an error it still counts as this
    // write's commit.
    QTest::newRow("failed commit without its word")
        << sequence({write, QStringLiteral("W_DEV_CMD_V1 err 2")}) << QStringLiteral("yy") << State::Failed
        << Step::Commit << 2 << QStringList();
    // The commit is awaited from the start, not only after the write's result, so a lost answer
    // does not hold up the read-back.
    QTest::newRow("commit closes a write whose answer never came")
        << sequence({commit, read}) << QStringLiteral("yy") << State::Verified << Step::Write << 0
        << QStringList();
    QTest::newRow("error on the read-back")
        << sequence({write, commit, QStringLiteral("R_UART_CONF_V1 err 5")}) << QStringLiteral("yyy")
        << State::Failed << Step::ReadBack << 5 << QStringList();
    QTest::newRow("nothing after the read-back")
        << sequence({write, commit, read, read, commit}) << QStringLiteral("yyynn") << State::Verified
        << Step::Write << 0 << QStringList();
}

void TestWriteFollower::shouldJudgeAWriteByItsResults()
{
    QFETCH(QString, results);
    QFETCH(QString, taken);
    QFETCH(State, state);
    QFETCH(Step, failedStep);
    QFETCH(int, failureCode);
    QFETCH(QStringList, differences);

    WriteFollower follower = BlockRequests::followWrite(ConfigBlock::Uart, writtenUart());
    // Splitting an empty string would give one empty entry, and so a result nobody sent.
    const QStringList texts = results.isEmpty() ? QStringList() : results.split(QLatin1Char('|'));
    QString awaited;
    for (const QString &text : texts) {
        const DeviceResult result = resultOf(text);
        // Has to be asked before take(), which may move the follower on: after the first commit,
        // for instance, a second one is no longer awaited.
        const bool awaits = follower.awaits(result);
        awaited += QLatin1Char(awaits ? 'y' : 'n');
        const State before = follower.state();
        // Called for results not awaited as well, to prove that they leave the state alone.
        const State after = follower.take(result);
        if (!awaits) {
            QCOMPARE(after, before); // a result it does not await changes nothing
        }
    }
    QCOMPARE(awaited, taken);
    QCOMPARE(follower.state(), state);
    QCOMPARE(follower.hasFailed(), failureCode != 0);
    if (failureCode != 0) {
        QCOMPARE(follower.failure().step, failedStep);
        QCOMPARE(follower.failure().code, failureCode);
    }
    // Checked in each row, so an early or failed result must not leave differences behind.
    QCOMPARE(pathsOf(follower.differences()), differences);
}

void TestWriteFollower::shouldJudgeARestartByItsOwnWord_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("awaited");
    QTest::addColumn<State>("state");
    QTest::addColumn<int>("failureCode");

    QTest::newRow("restart answered")
        << QStringLiteral("W_DEV_CMD_V1 word 5aa2") << true << State::Restarted << 0;
    QTest::newRow("a commit is no restart")
        << QStringLiteral("W_DEV_CMD_V1 word 5a51") << false << State::Waiting << 0;
    // The error does not make the result a stranger: it is awaited by its word and then ends in
    // Failed with code 3.
    QTest::newRow("restart failed") << QStringLiteral("W_DEV_CMD_V1 word 5aa2 err 3") << true << State::Failed
                                    << 3;
    QTest::newRow("a write's result") << QStringLiteral("W_UART_CONF_V1") << false << State::Waiting << 0;
}

void TestWriteFollower::shouldJudgeARestartByItsOwnWord()
{
    QFETCH(QString, result);
    QFETCH(bool, awaited);
    QFETCH(State, state);
    QFETCH(int, failureCode);

    WriteFollower follower = BlockRequests::followRestart();
    QVERIFY(!follower.isWrite());
    QCOMPARE(follower.awaits(resultOf(result)), awaited);
    // take() returns the state it leads to; a restart is settled by this single answer, with no
    // commit or read-back after it.
    QCOMPARE(follower.take(resultOf(result)), state);
    if (failureCode != 0) {
        QCOMPARE(follower.failure().step, Step::Restart);
        QCOMPARE(follower.failure().code, failureCode);
    }
}

// The command line reads its written blocks back in one go.
void TestWriteFollower::shouldCompareABlockReadByOtherMeans()
{
    WriteFollower follower = BlockRequests::followWrite(ConfigBlock::Uart, writtenUart());
    follower.take(resultOf(QStringLiteral("W_UART_CONF_V1")));
    follower.take(resultOf(QStringLiteral("W_DEV_CMD_V1 word 5a51")));
    // The block's write and commit must be through before a read-back is due, whichever way the
    // block is then read.
    QCOMPARE(follower.state(), State::ReadBackDue);

    ModuleConfig found = writtenUart();
    found.uart->parity = 2;
    // Takes a whole configuration instead of a single result; parity 2 against the written 0 is
    // the one difference.
    QCOMPARE(follower.takeReadBack(found), State::Mismatch);
    QCOMPARE(pathsOf(follower.differences()), QStringList{QStringLiteral("uart.parity")});
    // A later read-back replaces the earlier verdict and clears its differences, so a mismatch is
    // not final here.
    QCOMPARE(follower.takeReadBack(writtenUart()), State::Verified);
    QVERIFY(follower.differences().isEmpty());
}

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestWriteFollower)
#include "tst_writefollower.moc"
