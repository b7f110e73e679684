/*
 * Turns the library's signals and callbacks into plain calls that return when the step is over.
 * Each step starts a local event loop, and the handler for success or failure stores the outcome
 * and ends that loop. open() has to succeed before a step that talks to the module, because it
 * creates the channel they share on the link's router; close() undoes both, and open() can then be
 * called again.
 */
#include "modulesession.h"

#include "errorreport.h"
#include "exitcode.h"
#include "prj/session/blockrequests.h"
#include "prj/session/modulereader.h"
#include "reportprinter.h"

#include <QEventLoop>

ModuleSession::ModuleSession(const QString &command, const LinkTarget &target,
                             const ModuleChannel::Timing &timing)
    : command(command), link(target), timing(timing)
{
}

// The channel leaves the router before the link takes the router away.
ModuleSession::~ModuleSession()
{
    close();
}

// Can be called more than once, as by a caller and then by the destructor: resetting an empty
// channel does nothing.
void ModuleSession::close()
{
    channel.reset();
    link.close();
}

// The handlers are connected before open() so that the outcome finds them in place. They write to
// local variables by reference, which works because this call does not return until one of them
// has ended the loop. failure is set only when the result is false.
bool ModuleSession::openLink(ModuleLink &link, LinkFailure *failure)
{
    QEventLoop loop;
    bool opened = false;
    QObject::connect(&link, &ModuleLink::opened, &loop, [&]() {
        opened = true;
        loop.quit();
    });
    QObject::connect(&link, &ModuleLink::openFailed, &loop, [&](const LinkFailure &why) {
        *failure = why;
        loop.quit();
    });
    link.open();
    loop.exec();
    return opened;
}

int ModuleSession::open()
{
    LinkFailure failure;
    if (!openLink(link, &failure)) {
        ErrorReport::error(command, ErrorReport::linkNotOpened(failure));
        return ExitPortUnavailable;
    }
    // Made only now, since the router it works through belongs to the opened link.
    channel = std::make_unique<ModuleChannel>(link.router(), link.target().uid, timing);
    return ExitDone;
}

// Needs the channel from open(). config is written only when the reader finishes, so after a
// failure it still holds what the caller put there.
int ModuleSession::readModule(ModuleConfig *config)
{
    QEventLoop loop;
    ModuleReader reader(channel.get());
    bool read = false;
    ExchangeFailure failure;
    QObject::connect(&reader, &ModuleReader::finished, &loop, [&](const ModuleConfig &found) {
        *config = found;
        read = true;
        loop.quit();
    });
    QObject::connect(&reader, &ModuleReader::failed, &loop, [&](const ExchangeFailure &why) {
        failure = why;
        loop.quit();
    });
    reader.readModule();
    loop.exec();
    if (!read) {
        ErrorReport::error(command, QStringLiteral("module not answering: ") + failure.text());
        return ExitNotAnswering;
    }
    return ExitDone;
}

int ModuleSession::openAndRead(ModuleConfig *config)
{
    const int opened = open();
    // A link that did not open has already been reported, so its exit code is passed on as it is
    // and the read is not tried.
    return opened == ExitDone ? readModule(config) : opened;
}

// Needs the channel from open(). Unlike the other steps it prints nothing and returns no exit
// code: what went wrong is in the report, for the caller to judge.
ApplyReport ModuleSession::apply(const RestorePlan &plan, ModuleApplier::Restart restart)
{
    QEventLoop loop;
    ModuleApplier applier(channel.get());
    ApplyReport report;
    QObject::connect(&applier, &ModuleApplier::finished, &loop, [&](const ApplyReport &done) {
        report = done;
        loop.quit();
    });
    applier.apply(plan, restart);
    loop.exec();
    return report;
}

// Success means the module answered the restart request; this does not wait for it to come back
// up.
int ModuleSession::restart()
{
    QEventLoop loop;
    QObject context;
    bool confirmed = false;
    ExchangeFailure failure;
    channel->request(
        BlockRequests::restart(), &context,
        [&](const QVector<DeviceResult> &) {
            confirmed = true;
            loop.quit();
        },
        [&](const ExchangeFailure &why) {
            failure = why;
            loop.quit();
        });
    loop.exec();
    if (!confirmed) {
        ErrorReport::error(command, QStringLiteral("module not answering: ") + failure.text());
        return ExitNotAnswering;
    }
    return ExitDone;
}
