#include "modulesession.h"

#include "prj/config/blockrequests.h"
#include "prj/config/modulereader.h"

#include <QEventLoop>

ModuleSession::ModuleSession(const LinkTarget &target, const ModuleChannel::Timing &timing)
    : link(target), timing(timing)
{
}

// The channel leaves the router before the link takes the router away.
ModuleSession::~ModuleSession()
{
    channel.reset();
    link.close();
}

bool ModuleSession::open(QString *reason)
{
    QEventLoop loop;
    bool opened = false;
    QObject::connect(&link, &ModuleLink::opened, &loop, [&]() {
        opened = true;
        loop.quit();
    });
    QObject::connect(&link, &ModuleLink::openFailed, &loop, [&](const QString &why) {
        *reason = why;
        loop.quit();
    });
    link.open();
    loop.exec();
    if (opened) {
        channel = std::make_unique<ModuleChannel>(link.router(), link.target().uid, timing);
    }
    return opened;
}

bool ModuleSession::readModule(ModuleConfig *config, ExchangeFailure *failure)
{
    QEventLoop loop;
    ModuleReader reader(channel.get());
    bool read = false;
    QObject::connect(&reader, &ModuleReader::finished, &loop, [&](const ModuleConfig &found) {
        *config = found;
        read = true;
        loop.quit();
    });
    QObject::connect(&reader, &ModuleReader::failed, &loop, [&](const ExchangeFailure &why) {
        *failure = why;
        loop.quit();
    });
    reader.readModule();
    loop.exec();
    return read;
}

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

bool ModuleSession::restart(ExchangeFailure *failure)
{
    QEventLoop loop;
    QObject context;
    bool confirmed = false;
    channel->request(
        BlockRequests::restart(), &context,
        [&](const QVector<DeviceResult> &) {
            confirmed = true;
            loop.quit();
        },
        [&](const ExchangeFailure &why) {
            *failure = why;
            loop.quit();
        });
    loop.exec();
    return confirmed;
}
