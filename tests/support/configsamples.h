/*
 * Builds one fully populated module configuration from fixed values, so tests can change a single
 * field of a copy and compare it with the original.
 */
#pragma once

#include "prj/document/moduleconfig.h"
#include "testconstants.h"

// A module with every interface and a value in every field, none of them a
// module's default, for the configuration tests.
inline ModuleConfig sampleConfig()
{
    ModuleConfig config;
    config.device.model = QStringLiteral("ZT-GW485-ETH");
    config.device.uid = kModuleUid;
    config.device.mac = Q_UINT64_C(0x12a00c2eef9e);
    config.device.interfaceMask = 0xFF;
    // Addresses hold their first octet in the lowest byte: 0xC0 = 192, 0xA8 = 168, 0x01 = 1, 0x1E
    // = 30.
    config.device.currentIp = 0x1E01A8C0; // 192.168.1.30
    UART_CONF uart;
    uart.protocol = 1;
    uart.devAddr = 7;
    uart.baud = 19200;
    uart.parity = 2;
    uart.stopBits = 2;
    uart.asciiAutoSend = 0;
    uart.asciiAutoSendMs = 500;
    config.uart = uart;
    CAN_CONF can;
    can.protocol = 1;
    can.devAddr = 3;
    can.baudKbps = 500;
    config.can = can;
    ETH_CONF eth;
    eth.dhcp = 0;
    eth.ethProtocol = 6;
    eth.ipAddr = 0x1E01A8C0;  // 192.168.1.30
    eth.netMask = 0x00FFFFFF; // 255.255.255.0
    eth.gateway = 0x0101A8C0; // 192.168.1.1
    eth.dns1 = 0x0101A8C0;
    eth.dns2 = 0x72727272; // 114.114.114.114
    // The same address stands in currentIp, ipAddr and here; change them together to keep the
    // sample consistent.
    eth.curIpAddr = eth.ipAddr;
    config.eth = eth;
    MQTT_CONF mqtt;
    mqtt.enable = true;
    mqtt.pubMode = 1;
    // 0.1 has no exact binary form, so compare this field with 0.1f, as the double 0.1 is a
    // different number.
    mqtt.intervalSec = 0.1f;
    mqtt.mqttType = 0;
    mqtt.serverAddr = QStringLiteral("broker.example");
    mqtt.serverPort = 8883;
    mqtt.userName = QStringLiteral("line");
    mqtt.password = QStringLiteral("s3cret-pw");
    mqtt.clientId = QStringLiteral("line-7");
    mqtt.pubTopic = QStringLiteral("plant/7/up");
    mqtt.subTopic = QStringLiteral("plant/7/down");
    config.mqtt = mqtt;
    return config;
}
