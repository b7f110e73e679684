/*
 * Builds the requests a module channel sends, pairing each send function with the results that
 * complete it. Reads expect one typed result; writes expect their block's result and then the
 * commit's, matching the device functions, which close each write with a commit. The follow
 * functions build the same requests but take only their expectations, so sending and following
 * cannot drift apart.
 */
#include "blockrequests.h"

namespace {

using Function = VirMbFunction;

// The member pointer is called through the base class, yet dispatch stays virtual, so the subclass
// bound to the actual port does the reading.
ModuleChannel::Request readOf(const QString &name, Function::EFUNC result,
                              int (Function::*read)(QString mcuUid))
{
    ModuleChannel::Request request;
    request.block = name;
    request.expected.functions = {result};
    request.send = [read](Function *function, const QString &uid) { return (function->*read)(uid); };
    return request;
}

// A write reports its block, then the commit that always follows it.
ModuleChannel::Request writeOf(const QString &name, Function::EFUNC result,
                               std::function<int(Function *, const QString &)> send)
{
    ModuleChannel::Request request;
    request.block = name;
    request.expected = {{result, Function::W_DEV_CMD_V1}, COMMIT_CMD};
    request.send = std::move(send);
    return request;
}

// The encoder takes the stop bits as a switch (0 one, else two); a read
// gives the count.
UART_CONF encoderForm(UART_CONF conf)
{
    // A count of 1 becomes switch 0, which uartConfToRegs sends as 1; a count of 2 becomes 1 and
    // is sent as 2. Unconverted, a count of 1 would go out as 2.
    conf.stopBits = conf.stopBits == 1 ? 0 : 1;
    return conf;
}

} // namespace

ModuleChannel::Request BlockRequests::deviceInformation()
{
    return readOf(QStringLiteral("device information"), Function::R_DEV_COMM_DATA_A000_V1,
                  &Function::readDevCommData);
}

ModuleChannel::Request BlockRequests::read(ConfigBlock block)
{
    const QString name = configBlockName(block);
    switch (block) {
    case ConfigBlock::Uart:
        return readOf(name, Function::R_UART_CONF_V1, &Function::readUartConf);
    case ConfigBlock::Can:
        return readOf(name, Function::R_CAN_CONF_V1, &Function::readCanConf);
    case ConfigBlock::Ethernet:
        return readOf(name, Function::R_ETH_CONF_V1, &Function::readEthConf);
    case ConfigBlock::Mqtt:
        return readOf(name, Function::R_MQTT_CONF_V1, &Function::readMqttConf);
    }
    // Reached only by a value outside the cases above; the request is then default-constructed.
    return ModuleChannel::Request();
}

ModuleChannel::Request BlockRequests::write(ConfigBlock block, const ModuleConfig &config)
{
    const QString name = configBlockName(block);
    switch (block) {
    case ConfigBlock::Uart: {
        // The config must hold the block asked for, as each case dereferences its member untested.
        // The lambda keeps its own copy, so the request may outlive the config.
        const UART_CONF conf = encoderForm(*config.uart);
        return writeOf(name, Function::W_UART_CONF_V1, [conf](Function *function, const QString &uid) {
            return function->writeUartConf(conf, uid);
        });
    }
    case ConfigBlock::Can: {
        const CAN_CONF conf = *config.can;
        return writeOf(name, Function::W_CAN_CONF_V1, [conf](Function *function, const QString &uid) {
            return function->writeCanConf(conf, uid);
        });
    }
    case ConfigBlock::Ethernet: {
        const ETH_CONF conf = *config.eth;
        return writeOf(name, Function::W_ETH_CONF_V1, [conf](Function *function, const QString &uid) {
            return function->writeEthConf(conf, uid);
        });
    }
    case ConfigBlock::Mqtt: {
        const MQTT_CONF conf = *config.mqtt;
        return writeOf(name, Function::W_MQTT_CONF_V1, [conf](Function *function, const QString &uid) {
            return function->writeMqttConf(conf, uid);
        });
    }
    }
    return ModuleChannel::Request();
}

ModuleChannel::Request BlockRequests::restart()
{
    ModuleChannel::Request request;
    request.block = QStringLiteral("restart");
    // Commit and restart both report W_DEV_CMD_V1; the command word is what tells them apart.
    request.expected = {{Function::W_DEV_CMD_V1}, RESTART_CMD};
    request.send = [](Function *function, const QString &uid) { return function->restartDev(uid); };
    return request;
}

WriteFollower BlockRequests::followWrite(ConfigBlock block, const ModuleConfig &config)
{
    // The follower needs both expectations, for the write and for its read-back. The config must
    // hold the block here too, because write() dereferences it.
    return WriteFollower(block, config, write(block, config).expected, read(block).expected);
}

WriteFollower BlockRequests::followRestart()
{
    return WriteFollower::restart(restart().expected);
}
