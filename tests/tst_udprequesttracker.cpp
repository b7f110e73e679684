// Which reply pairs the UDP port believes: only answers to requests of its
// own that still wait, each at most once, and everything it remembers capped.
#include "comm/lib/modbus/udprequesttracker.h"
#include "testconstants.h"

#include <QtTest>

namespace {

// The tracker compares uids whatever their case; the tests write this one in
// lower case so that it has to.
const QString kAllModulesLowerCase = kAllModules.toLower();

// "first r a200 4": module (first, second or all), r(ead) or w(rite),
// start in hexadecimal, count, and optionally the device address.
QString uidNamed(const QString &name)
{
    // A name other than first or second means every module, so a misspelt one does not fail but
    // turns the request into one for all.
    return name == QLatin1String("first")    ? kModuleUid
           : name == QLatin1String("second") ? kNeverHeardUid
                                             : kAllModulesLowerCase;
}

UdpRequestTracker::Request requestOf(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    UdpRequestTracker::Request request;
    request.uid = uidNamed(parts.at(0));
    // Anything but r is taken as a write.
    request.direction =
        parts.at(1) == QLatin1String("r") ? UdpRequestTracker::Read : UdpRequestTracker::Write;
    // The start is read as hexadecimal and the count as decimal: "a000 35" is 35 registers from
    // 0xA000.
    request.start = static_cast<quint16>(parts.at(2).toUInt(nullptr, 16));
    request.count = static_cast<quint16>(parts.at(3).toUInt());
    // value() supplies the default when the fifth word is missing, where at() would go out of
    // range. "first r a200 4 2" is for device 2, "first r a200 4" for device 1.
    request.devId = static_cast<quint8>(parts.value(4, QStringLiteral("1")).toUInt());
    return request;
}

// Builds the record the port would make of an answer to this request. The uid is left out, because
// accept() takes it as a separate argument.
MB_DATA pairOf(const UdpRequestTracker::Request &request)
{
    MB_DATA record;
    // The direction is stored as a number, so the enum's values have to agree with the meaning of
    // rw in the record.
    record.rw = request.direction;
    record.devId = request.devId;
    record.dataUnit.setStartAddress(request.start);
    record.dataUnit.setValueCount(request.count);
    return record;
}

MB_DATA readPair(int start, int count)
{
    // Written out in the notation requestOf() reads: 0xA200 and 4 become "first r a200 4". The uid
    // in it is dropped by pairOf().
    return pairOf(requestOf(QStringLiteral("first r %1 %2").arg(start, 0, 16).arg(count)));
}

UdpRequestTracker::Request search()
{
    // A search is an ordinary read whose uid names every module.
    return requestOf(QStringLiteral("all r a000 35"));
}

QString moduleUid(int index)
{
    // Pads the index with zeros to 24 hexadecimal digits, the length of a uid, so 255 ends in ff
    // and each index gives a module of its own.
    return QStringLiteral("%1").arg(index, 24, 16, QLatin1Char('0'));
}
} // namespace

// Works on the tracker alone, without sockets. The order is the port's: track() a request, then
// offer replies to accept(), which uses the request up.
class TestUdpRequestTracker : public QObject
{
    Q_OBJECT

private slots:
    void onlyAnswersToWaitingRequestsAreBelieved_data();
    void onlyAnswersToWaitingRequestsAreBelieved();
    void answersAfterTheWaitAreDropped();
    void waitingRequestsAreCapped_data();
    void waitingRequestsAreCapped();
    void oneSearchBelievesAtMostItsCapOfModules();
    void theOldestSearchGivesWay();
    void modulesAreKnownByTheAddressesTheyAnsweredThrough();
    void theModuleHeardFromFirstGivesWay();
    void forgetDropsEverything();
};

void TestUdpRequestTracker::onlyAnswersToWaitingRequestsAreBelieved_data()
{
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<QString>("believed"); // one digit per reply
    // The rows below that use this request change one thing about the reply at a time, so each
    // refusal has a single cause.
    const QStringList read{QStringLiteral("first r a200 4")};
    QTest::newRow("answer to a read") << read << read << "1";
    // The first answer uses the request up, and its repetition finds nothing waiting.
    QTest::newRow("second answer to one read") << read << QStringList{read.first(), read.first()} << "10";
    // Equal requests are not merged; each one waits for an answer of its own.
    QTest::newRow("two reads, two answers")
        << QStringList{read.first(), read.first()} << QStringList{read.first(), read.first()} << "11";
    QTest::newRow("nothing asked") << QStringList() << read << "0";
    QTest::newRow("answer of another module") << read << QStringList{"second r a200 4"} << "0";
    QTest::newRow("answer at another start") << read << QStringList{"first r a100 4"} << "0";
    QTest::newRow("answer of another count") << read << QStringList{"first r a200 5"} << "0";
    QTest::newRow("a write answering a read") << read << QStringList{"first w a200 4"} << "0";
    QTest::newRow("answer from another device address") << read << QStringList{"first r a200 4 2"} << "0";
    QTest::newRow("restart confirmed") << QStringList{"first w 51f 1"} << QStringList{"first w 51f 1"} << "1";
    QTest::newRow("restart confirmation nobody asked for")
        << QStringList{"first r 51f 1"} << QStringList{"first w 51f 1"} << "0";
    // A search is not used up by its first answer. It stays open for other modules but remembers
    // who has answered, so the first module's repetition gets 0.
    QTest::newRow("search answered by each module once")
        << QStringList{"all r a000 35"}
        << QStringList{"first r a000 35", "second r a000 35", "first r a000 35"} << "110";
    QTest::newRow("search answered with another block")
        << QStringList{"all r a000 35"} << QStringList{"first r a200 4"} << "0";
    // Each search believes the module once, which makes two answers; the third finds both searches
    // already answered by it.
    QTest::newRow("two searches, each answered once")
        << QStringList{"all r a000 35", "all r a000 35"}
        << QStringList{"first r a000 35", "first r a000 35", "first r a000 35"} << "110";
    // A reply under the uid of every module counts as one more module: believed once, then
    // refused.
    QTest::newRow("the all-ones uid answering a search")
        << QStringList{"all r a000 35"} << QStringList{"all r a000 35", "all r a000 35"} << "10";
}

void TestUdpRequestTracker::onlyAnswersToWaitingRequestsAreBelieved()
{
    QFETCH(QStringList, requests);
    QFETCH(QStringList, replies);
    QFETCH(QString, believed);
    UdpRequestTracker tracker;
    for (const QString &request : requests) {
        // The requests are tracked before the first reply is offered, so a row can have several
        // waiting at once.
        QVERIFY(tracker.track(requestOf(request)));
    }
    QString outcome;
    for (const QString &reply : replies) {
        const UdpRequestTracker::Request answered = requestOf(reply);
        // accept() changes the tracker, so the digits depend on the order of the replies and it
        // must be called once for each.
        outcome += tracker.accept(pairOf(answered), answered.uid) ? QLatin1Char('1') : QLatin1Char('0');
    }
    QCOMPARE(outcome, believed);
}

void TestUdpRequestTracker::answersAfterTheWaitAreDropped()
{
    // With a wait of 0 ms a request is too old as soon as it is made. Tracking it still succeeds;
    // the answer is what gets refused.
    UdpRequestTracker tracker(0);
    QVERIFY(tracker.track(requestOf(QStringLiteral("first r a200 4"))));
    QVERIFY(tracker.track(search()));
    QVERIFY(!tracker.accept(readPair(0xA200, 4), kModuleUid));
    QVERIFY(!tracker.accept(readPair(0xA000, 35), kModuleUid));
}

void TestUdpRequestTracker::waitingRequestsAreCapped_data()
{
    QTest::addColumn<int>("replyWaitMs");
    QTest::addColumn<bool>("oneMoreTracked");
    // With the usual wait the table is still full when one more comes, and that one is refused.
    QTest::newRow("all still waiting") << UdpRequestTracker::kReplyWaitMs << false;
    // Requests whose wait is over give up their places, so the same number of them does not block
    // a new one.
    QTest::newRow("their wait is over") << 0 << true;
}

void TestUdpRequestTracker::waitingRequestsAreCapped()
{
    QFETCH(int, replyWaitMs);
    QFETCH(bool, oneMoreTracked);
    UdpRequestTracker tracker(replyWaitMs);
    const UdpRequestTracker::Request read = requestOf(QStringLiteral("first r a200 4"));
    for (int k = 0; k < UdpRequestTracker::kMaxOutstandingRequests; ++k) {
        // The same read each time: repeated requests take a place each.
        QVERIFY(tracker.track(read));
    }
    // It names another module, so a refusal can come from the cap alone and not from a request
    // like it waiting already.
    QCOMPARE(tracker.track(requestOf(QStringLiteral("second r a200 4"))), oneMoreTracked);
    // A search is never refused: a new one makes the oldest give way.
    QVERIFY(tracker.track(search()));
}

void TestUdpRequestTracker::oneSearchBelievesAtMostItsCapOfModules()
{
    UdpRequestTracker tracker;
    QVERIFY(tracker.track(search()));
    int believed = 0;
    // Goes 100 modules beyond the cap, each with a uid not used before, so no answer is refused as
    // a repetition.
    for (int k = 0; k < UdpRequestTracker::kMaxModulesPerSearch + 100; ++k) {
        believed += tracker.accept(readPair(0xA000, 35), moduleUid(k)) ? 1 : 0;
    }
    QCOMPARE(believed, UdpRequestTracker::kMaxModulesPerSearch);
}

void TestUdpRequestTracker::theOldestSearchGivesWay()
{
    UdpRequestTracker tracker;
    for (int k = 0; k < UdpRequestTracker::kMaxOutstandingSearches + 3; ++k) {
        // Tracking succeeds even beyond the cap, since the oldest search is dropped to make room.
        QVERIFY(tracker.track(search()));
    }
    int believed = 0;
    for (int k = 0; k < UdpRequestTracker::kMaxOutstandingSearches + 3; ++k) {
        // The module is believed once for each search still remembered, so the sum counts them:
        // three more were made than are kept, and the last three answers find none.
        believed += tracker.accept(readPair(0xA000, 35), kModuleUid) ? 1 : 0;
    }
    QCOMPARE(believed, UdpRequestTracker::kMaxOutstandingSearches);
}

void TestUdpRequestTracker::modulesAreKnownByTheAddressesTheyAnsweredThrough()
{
    UdpRequestTracker tracker;
    const QHostAddress firstCard(QStringLiteral("10.77.1.1"));
    const QHostAddress secondCard(QStringLiteral("10.77.2.1"));
    tracker.noteAnswer(kModuleUid, firstCard);
    // The same address again adds nothing to the list.
    tracker.noteAnswer(kModuleUid, firstCard);
    QCOMPARE(tracker.addressesOf(kModuleUid), QList<QHostAddress>{firstCard});
    QCOMPARE(tracker.addressesOf(kModuleUid.toUpper()), QList<QHostAddress>{firstCard});
    tracker.noteAnswer(kModuleUid, secondCard);
    // A module heard through two cards keeps both addresses, in the order they were first noted.
    QCOMPARE(tracker.addressesOf(kModuleUid), (QList<QHostAddress>{firstCard, secondCard}));
    // An empty list stands for a module not heard from.
    QCOMPARE(tracker.addressesOf(kNeverHeardUid), QList<QHostAddress>());
    // Whoever answers as every module, every module is still reached through
    // every interface.
    tracker.noteAnswer(kAllModulesLowerCase, firstCard);
    QCOMPARE(tracker.addressesOf(kAllModulesLowerCase), QList<QHostAddress>());
}

// A flood of answers to a search must not leave the real modules that
// answer after it unknown, and so addressed on every card.
void TestUdpRequestTracker::theModuleHeardFromFirstGivesWay()
{
    UdpRequestTracker tracker;
    const QHostAddress card(QStringLiteral("10.77.1.1"));
    for (int k = 0; k < UdpRequestTracker::kMaxKnownModules; ++k) {
        tracker.noteAnswer(moduleUid(k), card);
    }
    // Heard from again, module 0 keeps its old place: the order is that of the first answer, so
    // this does not save it from being dropped next.
    tracker.noteAnswer(moduleUid(0), card);
    tracker.noteAnswer(kModuleUid, card);
    QCOMPARE(tracker.addressesOf(kModuleUid), QList<QHostAddress>{card});
    // One new module costs one old one: module 0 is gone and module 1, the next in line, is still
    // known.
    QCOMPARE(tracker.addressesOf(moduleUid(0)), QList<QHostAddress>());
    QCOMPARE(tracker.addressesOf(moduleUid(1)), QList<QHostAddress>{card});
}

void TestUdpRequestTracker::forgetDropsEverything()
{
    // Fills the three things the tracker remembers, a single request, a search and a module's
    // address, so that each can be seen to go.
    UdpRequestTracker tracker;
    QVERIFY(tracker.track(requestOf(QStringLiteral("first r a200 4"))));
    QVERIFY(tracker.track(search()));
    tracker.noteAnswer(kModuleUid, QHostAddress(QStringLiteral("10.77.1.1")));
    tracker.forget();
    QVERIFY(!tracker.accept(readPair(0xA200, 4), kModuleUid));
    // Without forget() the search would have believed this module, which has not answered it yet.
    QVERIFY(!tracker.accept(readPair(0xA000, 35), kNeverHeardUid));
    QCOMPARE(tracker.addressesOf(kModuleUid), QList<QHostAddress>());
}

// No test here needs a GUI. The moc file has to follow the class, which is defined in this source
// file.
QTEST_GUILESS_MAIN(TestUdpRequestTracker)
#include "tst_udprequesttracker.moc"
