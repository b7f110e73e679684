#include "modulechannel.h"

#include "comm/lib/modbus/udprequesttracker.h"
#include "llog.h"
#include "prj/session/resultrouter.h"

namespace {
const char kLogLabel[] = "ModuleChannel";

const int kEthernetTimeoutMs = 1000;
const int kEthernetRetries = 2;
// A serial request waits for the port's own time-out and retry, plus the
// longest request's time on the line: the four MQTT blocks, each about
// 253 bytes of request and reply at 11 bits a byte.
const int kSerialBaseTimeoutMs = 2000;
const int kLongestRequestBits = 4 * 253 * 11;
const int kSerialRetries = 0;
} // namespace

ModuleChannel::Timing ModuleChannel::defaultTiming(const LinkTarget &target)
{
    const bool serialLine = target.transport == Transport::Serial;
    Timing timing;
    timing.timeoutMs = serialLine ? kSerialBaseTimeoutMs + kLongestRequestBits * 1000 / qMax(1, target.baud)
                                  : kEthernetTimeoutMs;
    timing.attempts = (serialLine ? kSerialRetries : kEthernetRetries) + 1;
    return timing;
}

ModuleChannel::ModuleChannel(ResultRouter *router, const QString &uid, const Timing &timing, QObject *parent)
    : QObject(parent), router(router), moduleUid(uid.toLower()), timing(timing)
{
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &ModuleChannel::timedOut);
    router->attach(this, moduleUid);
}

ModuleChannel::~ModuleChannel()
{
    if (router) {
        router->detach(this);
    }
}

void ModuleChannel::setUid(const QString &uid)
{
    moduleUid = uid.toLower();
    router->attach(this, moduleUid);
}

QString ModuleChannel::requestUid() const
{
    return moduleUid.isEmpty() ? QString::fromLatin1(UdpRequestTracker::kAllModules) : moduleUid;
}

void ModuleChannel::request(const Request &request, QObject *caller, Done onDone, Failed onFailed)
{
    Queued next{request, caller, std::move(onDone), std::move(onFailed)};
    // Behind those already waiting: they go out in the order asked.
    if (active || !waiting.isEmpty()) {
        waiting.append(std::move(next));
        return;
    }
    start(std::move(next));
}

void ModuleChannel::start(Queued next)
{
    current = std::move(next.request);
    context = next.context;
    done = std::move(next.done);
    failed = std::move(next.failed);
    attempt = 0;
    active = true;
    send();
}

void ModuleChannel::exchangeEnded()
{
    if (active) {
        timer.start(timing.timeoutMs);
    }
}

void ModuleChannel::send()
{
    received.clear();
    ++attempt;
    LOG_INFO(kLogLabel) << "request" << current.block << "attempt" << attempt << moduleUid;
    // Armed before the request goes: its results may come at any time after.
    timer.start(timing.timeoutMs);
    if (current.send(router->function(), requestUid()) != 0) {
        const ExchangeFailure refused = failure(ExchangeFailure::Reason::Refused);
        finish(&refused);
    }
}

void ModuleChannel::timedOut()
{
    if (!active) {
        return;
    }
    if (attempt < timing.attempts) {
        send();
        return;
    }
    LOG_WARN(kLogLabel) << "no answer" << current.block << moduleUid;
    const ExchangeFailure silent = failure(ExchangeFailure::Reason::NoAnswer);
    finish(&silent);
}

bool ModuleChannel::matchesNext(const DeviceResult &result) const
{
    return current.expected.positionOf(result, received.size()) == received.size();
}

void ModuleChannel::deliver(const DeviceResult &result)
{
    if (!active || !matchesNext(result)) {
        return;
    }
    if (result.err == -1 && result.func == VirMbFunction::R_DEV_COMM_DATA_A000_V1) {
        const ExchangeFailure wrongSignature = failure(ExchangeFailure::Reason::WrongSignature, result.err);
        finish(&wrongSignature);
        return;
    }
    if (result.err != 0) {
        const ExchangeFailure error = failure(ExchangeFailure::Reason::Failed, result.err);
        finish(&error);
        return;
    }
    received.append(result);
    if (received.size() == current.expected.size()) {
        finish(nullptr);
    }
}

ExchangeFailure ModuleChannel::failure(ExchangeFailure::Reason reason, int err) const
{
    ExchangeFailure result;
    result.block = current.block;
    result.reason = reason;
    result.err = err;
    result.transport = router->transport();
    result.timeoutMs = timing.timeoutMs;
    result.attempts = attempt;
    return result;
}

// The caller hears of it from the event loop: the result that ended the
// request is being delivered inside the port's own handler.
void ModuleChannel::finish(const ExchangeFailure *failure)
{
    timer.stop();
    active = false;
    QPointer<QObject> caller = context;
    if (failure) {
        Failed callback = std::move(failed);
        const ExchangeFailure copy = *failure;
        QMetaObject::invokeMethod(
            this,
            [caller, callback, copy]() {
                if (caller) {
                    callback(copy);
                }
            },
            Qt::QueuedConnection);
        startWaitingLater();
        return;
    }
    Done callback = std::move(done);
    const QVector<DeviceResult> results = received;
    QMetaObject::invokeMethod(
        this,
        [caller, callback, results]() {
            if (caller) {
                callback(results);
            }
        },
        Qt::QueuedConnection);
    startWaitingLater();
}

// After the outcome just posted has been told.
void ModuleChannel::startWaitingLater()
{
    if (!waiting.isEmpty()) {
        QMetaObject::invokeMethod(this, &ModuleChannel::startWaiting, Qt::QueuedConnection);
    }
}

void ModuleChannel::startWaiting()
{
    // A request whose caller has gone is not sent: nobody would hear of it.
    while (!waiting.isEmpty() && !waiting.constFirst().context) {
        waiting.removeFirst();
    }
    if (!active && !waiting.isEmpty()) {
        start(waiting.takeFirst());
    }
}
