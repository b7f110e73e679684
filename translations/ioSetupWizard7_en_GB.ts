<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="zh_CN">
<context>
    <name>CodeLabels</name>
    <message>
        <location filename="../ui/codelabels.cpp" line="+9"/>
        <source>无校验</source>
        <translation>None</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>奇校验</source>
        <translation>Odd</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>偶校验</source>
        <translation>Even</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>通用</source>
        <translation>Generic</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>阿里云</source>
        <translation>Aliyun</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>数据变动时发送</source>
        <translation>On change</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>定时发送</source>
        <translation>Periodic</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>询问时发送</source>
        <translation>On request</translation>
    </message>
</context>
<context>
    <name>ConfDevUI</name>
    <message>
        <location filename="../ui/confdevui.ui" line="+26"/>
        <location filename="../ui/confdevui.cpp" line="+282"/>
        <source>通信配置工具</source>
        <translation>Communication Configuration Tool</translation>
    </message>
    <message>
        <location line="+38"/>
        <source>串口通信协议</source>
        <translation>Serial protocol</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>校验位</source>
        <translation>Parity</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>设备地址</source>
        <translation>Device address</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>ASCII自动发送</source>
        <translation>ASCII auto-send</translation>
    </message>
    <message>
        <location filename="../ui/confdevuitexts.h" line="+83"/>
        <source>不自动发送</source>
        <translation>No auto-send</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>自动发送</source>
        <translation>Auto-send</translation>
    </message>
    <message>
        <location filename="../ui/confdevui.ui" line="+10"/>
        <source>自动发送间隔时间（ms）</source>
        <translation>Auto-send interval (ms)</translation>
    </message>
    <message>
        <location line="+42"/>
        <source>写入串口配置</source>
        <translation>Write serial settings</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>网络通信协议</source>
        <translation>Network protocol</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>MODBUS-TCP</source>
        <translation>MODBUS-TCP</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>DHCP</source>
        <translation>DHCP</translation>
    </message>
    <message>
        <location line="+7"/>
        <location line="+394"/>
        <source>打开</source>
        <translation>On</translation>
    </message>
    <message>
        <location line="-387"/>
        <source>IP地址</source>
        <translation>IP address</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>子网掩码</source>
        <translation>Subnet mask</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>网关</source>
        <translation>Gateway</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>DNS1</source>
        <translation>DNS1</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>DNS2</source>
        <translation>DNS2</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>写入网络配置</source>
        <translation>Write network settings</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>配置提示</source>
        <translation>Messages</translation>
    </message>
    <message>
        <location line="+44"/>
        <source>选择连接接口</source>
        <translation>Choose interface</translation>
    </message>
    <message>
        <location line="+10"/>
        <location filename="../ui/confdevuitexts.h" line="-70"/>
        <source>连接设备</source>
        <translation>Connect device</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>搜索以太网设备</source>
        <translation>Search Ethernet devices</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>读配置状态</source>
        <translation>Read configuration</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>重启设备</source>
        <translation>Restart device</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>载入默认参数</source>
        <translation>Load defaults</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>English</source>
        <translation>中文</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>CAN通信协议</source>
        <translation>CAN protocol</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>ZT-CAN V1</source>
        <translation>ZT-CAN V1</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>CAN地址</source>
        <translation>CAN address</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>CAN波特率</source>
        <translation>CAN bit rate</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>写入CAN配置</source>
        <translation>Write CAN settings</translation>
    </message>
    <message>
        <location line="+13"/>
        <location filename="../ui/confdevuitexts.h" line="+90"/>
        <source>MQTT配置</source>
        <translation>MQTT settings</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>MQTT功能</source>
        <translation>MQTT</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>主题发布模式</source>
        <translation>Publishing</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>最小/自动发送间隔时间（s）</source>
        <translation>Min./auto interval (s)</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>MQTT发布主题（上传采集数据）</source>
        <translation>Publish topic (data upload)</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>MQTT订阅主题（接收输出设定）</source>
        <translation>Subscribe topic (outputs)</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>服务器类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>服务器地址</source>
        <translation>Server address</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>服务器端口</source>
        <translation>Server port</translation>
    </message>
    <message>
        <location line="+60"/>
        <source>匿名登录时，用户名、密码不填</source>
        <translation>Leave user name and password empty for anonymous login</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>用户名</source>
        <translation>User name</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>ClientID(非必填）</source>
        <translation>ClientID (optional)</translation>
    </message>
    <message>
        <location line="+40"/>
        <source>ProductKey</source>
        <translation>ProductKey</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>DeviceName</source>
        <translation>DeviceName</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>DeviceSecret</source>
        <translation>DeviceSecret</translation>
    </message>
    <message>
        <location line="+44"/>
        <source>写入MQTT配置</source>
        <translation>Write MQTT settings</translation>
    </message>
    <message>
        <location filename="../ui/confdevuitexts.h" line="-93"/>
        <source>已选择接口</source>
        <translation>Interface:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>以太网</source>
        <translation>Ethernet</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>地址</source>
        <translation>address </translation>
    </message>
    <message>
        <location line="+2"/>
        <source>断开连接</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>使用以太网配置</source>
        <translation>Configuring over Ethernet</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>使用串口%1配置</source>
        <translation>Configuring over serial port %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>关闭配置接口</source>
        <translation>Configuration interface closed</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>获取到%1台设备配置信息</source>
        <translation>Received the configuration of %1 devices</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>请选择需要配置的设备</source>
        <translation> please choose the device to configure</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>获取到1台设备配置信息</source>
        <translation>Received the configuration of 1 device</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>打开串口失败</source>
        <translation>Opening the serial port failed</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>打开串口%1失败</source>
        <translation>Could not open serial port %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>串口可能已被占用</source>
        <translation>the port may be in use</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>请先选择使用的接口并连接设备</source>
        <translation>Please choose an interface and connect the device first</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>没有通过网络搜索到设备,请检查以下项目。

 1: 设备上电后通常需3~8秒才能连接网络。

 2: 检查网线是否连接好。设备连接到交换机，路由器等设备后网口灯会点亮。

 3: 确保配置软件所在的计算机和设备处于同一网络。

 4: 确保设备供电电压符合设备要求。

 5: 使用计算机用网线直接设备时，计算机可能需要配置为静态IP地址。

 </source>
        <translation>No device was found on the network. Please check the following.

 1: After power-up a device usually needs 3 to 8 seconds before it is on the network.

 2: Check the network cable. The port light of the device comes on once it is connected to a switch, a router or the like.

 3: Make sure that this computer and the device are on the same network.

 4: Make sure that the supply voltage meets the device&apos;s requirements.

 5: When the computer is cabled to the device directly, the computer may need a static IP address.

 </translation>
    </message>
    <message>
        <location line="+7"/>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>设备型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>串口地址</source>
        <translation>Serial address</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>网口当前地址</source>
        <translation>Current IP address</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>网络通信数据错误</source>
        <translation>Network communication error </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>连接可能已断开</source>
        <translation>the connection may be lost</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>串口通信错误,请检查以下项目。

 1: 确认串口号是否正确。

 2: 确认波特率、停止位、校验位、设备地址 是否正确。 

 3: 一个RS485线路上只能接1个相同地址的模块,接多个模块时地址必须不同。

 4: 确保设备供电电压符合设备要求。

 </source>
        <translation>Serial communication error. Please check the following.

 1: Check that the serial port is the right one.

 2: Check that baud rate, stop bits, parity and device address are right. 

 3: An RS485 line takes only one module per address; several modules need different addresses.

 4: Make sure that the supply voltage meets the device&apos;s requirements.

 </translation>
    </message>
    <message>
        <location line="+4"/>
        <source>串口通信错误</source>
        <translation>Serial communication error </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>通信失败</source>
        <translation>Communication failed</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>获取到设备串口配置信息</source>
        <translation>Received the serial settings of the device</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>获取到设备网口配置信息</source>
        <translation>Received the network settings of the device</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>获取到设备MQTT配置信息</source>
        <translation>Received the MQTT settings of the device</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>获取到设备CAN口配置信息</source>
        <translation>Received the CAN settings of the device</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>写入串口配置成功,重启设备后新配置生效</source>
        <translation>Serial settings written; they take effect when the device restarts</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>写入网口配置成功,重启设备后新配置生效</source>
        <translation>Network settings written; they take effect when the device restarts</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>写入MQTT配置成功,重启设备后新配置生效</source>
        <translation>MQTT settings written; they take effect when the device restarts</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>写入CAN口配置成功,重启设备后新配置生效</source>
        <translation>CAN settings written; they take effect when the device restarts</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>写入%1未确认: 设备读回的值与写入的不一致</source>
        <translation>%1: write not confirmed, the module read back other values than were written</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>写入未确认</source>
        <translation>Write not confirmed</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>设备已应答写入, 但读回的值与写入的不一致:</source>
        <translation>The module acknowledged the write, but read back other values than were written:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1: 写入 %2, 读回 %3</source>
        <translation>%1: written %2, read back %3</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>写入%1未确认: 读回失败, 错误%2</source>
        <translation>%1: write not confirmed, reading it back failed, error %2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>已连接设备</source>
        <translation>Device connected</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>有设备应答但没有有效的设备ID(FFFFFFFFFFFFFFFFFFFFFFFF)，无法通过网络配置，请通过该设备的串口配置</source>
        <translation>A module answered without a valid identity (FFFFFFFFFFFFFFFFFFFFFFFF); it cannot be configured over the network, configure it over its serial port</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>应答的设备超过%1台，其余设备未列出</source>
        <translation>More than %1 modules answered; the others are not listed</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>有%1个应答搜索的设备ID没有回应读取，未列出</source>
        <translation>%1 answers to the search came from ids that answered no read; they are not listed</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>网络端口%1已被其他程序占用，请关闭其他配置软件后重新连接</source>
        <translation>Network port %1 is in use by another program; close the other configuration tool and connect again</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>串口连接已断开，请检查串口线和设备后重新连接</source>
        <translation>The serial connection was lost; check the cable and the device, then connect again</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>设备即将重启，请稍后重新连接</source>
        <translation>The device is restarting; please connect again shortly</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>当前设备信息为空</source>
        <translation>No device is selected</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>网络配置</source>
        <translation>Network settings</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>IP地址格式错误</source>
        <translation>The IP address is malformed</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>子网掩码格式错误</source>
        <translation>The subnet mask is malformed</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>网关格式错误</source>
        <translation>The gateway is malformed</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>DNS1格式错误</source>
        <translation>DNS1 is malformed</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>DNS2格式错误</source>
        <translation>DNS2 is malformed</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>请选择串口波特率</source>
        <translation>Please choose the serial baud rate</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>请选择停止位</source>
        <translation>Please choose the stop bits</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>请选择CAN波特率</source>
        <translation>Please choose the CAN bit rate</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>请选择MQTT发送方式</source>
        <translation>Please choose the MQTT publishing mode</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>请选择MQTT服务器类型</source>
        <translation>Please choose the MQTT server type</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>未定义类型</source>
        <translation>Undefined type</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>定时发送间隔时间（s）</source>
        <translation>Send interval (s)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>最小发送间隔时间（s）</source>
        <translation>Min. send interval (s)</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>语言设置未能保存到%1，请确认该文件可以写入</source>
        <translation>The language setting could not be stored in %1; please make sure the file can be written</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>警告：IP地址%1被多台设备同时使用：%2</source>
        <translation>Warning: IP address %1 is used by several devices: %2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>该IP地址与其他设备重复</source>
        <translation>This IP address is also used by another device:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>导出设备列表</source>
        <translation>Export the device list</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>CSV文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>设备列表已导出到%1</source>
        <translation>The device list was exported to %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>设备列表未能导出到%1：%2</source>
        <translation>The device list could not be exported to %1: %2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>导出为配置表</source>
        <translation>Export as a sheet</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>配置表已导出到%1</source>
        <translation>The sheet was exported to %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>配置表未能导出到%1：%2</source>
        <translation>The sheet could not be exported to %1: %2</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>正在搜索、连接、备份或恢复, 请等它结束后再试</source>
        <translation>A search, connection, backup or restore is under way; please try again when it has ended</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>从文件恢复配置</source>
        <translation>Restore from a file</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>文件%1不能用于恢复:
%2</source>
        <translation>The file %1 cannot be restored:
%2</translation>
    </message>
</context>
<context>
    <name>ConfigBlockText</name>
    <message>
        <location filename="../ui/configblocktext.cpp" line="+9"/>
        <source>串口配置</source>
        <translation>Serial settings</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>CAN配置</source>
        <translation>CAN settings</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>网口配置</source>
        <translation>Network settings</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>MQTT配置</source>
        <translation>MQTT settings</translation>
    </message>
</context>
<context>
    <name>DeviceListExport</name>
    <message>
        <location filename="../ui/devicelistexport.cpp" line="+26"/>
        <source>串口协议</source>
        <translation>Serial protocol</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>串口波特率</source>
        <translation>Serial baud rate</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>校验位</source>
        <translation>Parity</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ASCII自动发送</source>
        <translation>ASCII auto-send</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>自动发送间隔（ms）</source>
        <translation>Auto-send interval (ms)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>CAN地址</source>
        <translation>CAN address</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>CAN波特率（kbit/s）</source>
        <translation>CAN bit rate (kbit/s)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>DHCP</source>
        <translation>DHCP</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>IP地址</source>
        <translation>IP address</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>子网掩码</source>
        <translation>Subnet mask</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>网关</source>
        <translation>Gateway</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>DNS1</source>
        <translation>DNS1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>DNS2</source>
        <translation>DNS2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>MQTT启用</source>
        <translation>MQTT enabled</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>MQTT发送方式</source>
        <translation>MQTT publish mode</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>MQTT发送间隔（s）</source>
        <translation>MQTT publish interval (s)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>MQTT服务器类型</source>
        <translation>MQTT server type</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>MQTT服务器地址</source>
        <translation>MQTT server address</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>MQTT服务器端口</source>
        <translation>MQTT server port</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>MQTT用户名</source>
        <translation>MQTT user name</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>MQTT客户端ID</source>
        <translation>MQTT client ID</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>阿里云ProductKey</source>
        <translation>Aliyun ProductKey</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>阿里云DeviceName</source>
        <translation>Aliyun DeviceName</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>MQTT发布主题</source>
        <translation>MQTT publish topic</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>MQTT订阅主题</source>
        <translation>MQTT subscribe topic</translation>
    </message>
</context>
<context>
    <name>DeviceListMenu</name>
    <message>
        <location filename="../ui/devicelistmenu.cpp" line="+8"/>
        <source>导出设备列表...</source>
        <translation>Export the list...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>导出为配置表...</source>
        <translation>Export as a sheet...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>备份此设备配置...</source>
        <translation>Back up this module...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>备份全部设备配置...</source>
        <translation>Back up all...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>从文件恢复配置...</source>
        <translation>Restore from a file...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>修改历史...</source>
        <translation>History...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>扫描串口设备...</source>
        <translation>Scan serial line...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>通信监视...</source>
        <translation>Traffic monitor...</translation>
    </message>
</context>
<context>
    <name>DialogChoseConnPort</name>
    <message>
        <location filename="../ui/dialogchoseconnport.ui" line="+14"/>
        <source>选择连接接口</source>
        <translation>Choose interface</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>使用串口配置</source>
        <translation>Configure over serial port</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>使用以太网接口配置</source>
        <translation>Configure over Ethernet</translation>
    </message>
    <message>
        <location line="+49"/>
        <source>串口</source>
        <translation>Port</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>校验位</source>
        <translation>Parity</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>设备地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>载入默认参数</source>
        <translation>Load defaults</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>FactText</name>
    <message>
        <location filename="../ui/facttext.cpp" line="+39"/>
        <source>“%1”中有模块无法保存的字符（只能使用Latin-1字符），未写入</source>
        <translation>“%1” holds characters the module cannot store (Latin-1 characters only); nothing written</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>“%1”超过%2个字符，模块无法保存，未写入</source>
        <translation>“%1” is longer than the %2 characters the module can store; nothing written</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>IP地址%1不可用：它是%2，设备重启后将无法访问</source>
        <translation>The IP address %1 cannot be used: it is %2, and the module would be unreachable after its restart</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>子网掩码%1不可用：%2</source>
        <translation>The subnet mask %1 cannot be used: %2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>“%1”的值%2超出范围（%3），未写入</source>
        <translation>The value %2 of “%1” is out of range (%3); nothing written</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>已写入, 但读回失败: %1</source>
        <translation>written, but the read-back failed: %1</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>修改记录 %1 被其他程序占用 (%2): %3</source>
        <translation>history %1 held by another program (%2): %3</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>修改记录 %1 不可用 (%2): %3</source>
        <translation>history %1 not usable (%2): %3</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>没有安装 Qt 的 SQLite 驱动</source>
        <translation>the Qt SQLite driver is not installed</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>不是修改记录文件 (没有结构版本)</source>
        <translation>not a history file (no schema version)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>由更新的版本写入 (结构版本 %1)</source>
        <translation>written by a newer version (schema %1)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>以只读方式打开</source>
        <translation>opened read-only</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>没有安装 Qt 的 PostgreSQL 驱动</source>
        <translation>the Qt PostgreSQL driver is not installed</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>地址中含有密码: 请改用 ~/.pgpass 或 PGPASSWORD 提供密码</source>
        <translation>the address holds a password: give it in ~/.pgpass or PGPASSWORD instead</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>不是 postgresql://用户@主机:端口/数据库 形式的地址</source>
        <translation>not an address of the form postgresql://user@host:port/dbname</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>打开</source>
        <translation>open</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>读取</source>
        <translation>read</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>写入</source>
        <translation>write</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>零字符会截断设备中的文本</source>
        <translation>a zero character would end the text in the module</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>含有单字节西欧字符集以外的字符</source>
        <translation>a character has no Latin-1 form</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>字符 %1 (U+%2) 不在单字节西欧字符集内</source>
        <translation>the character %1 (U+%2) has no Latin-1 form</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 字节, 最多 %2 字节</source>
        <translation>%1 bytes, at most %2 fit</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 不是子网掩码: %2</source>
        <translation>%1 is not a subnet mask: %2</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 不在 %2/%3 的子网内</source>
        <translation>%1 lies outside the subnet of %2/%3</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>无法读取 %1: %2</source>
        <translation>cannot read %1: %2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>文件格式错误 (第 %1 字节): %2</source>
        <translation>malformed JSON at byte %1: %2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>文件内容应为一个对象</source>
        <translation>expected a JSON object</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>缺少此项; 配置文件以 &quot;format&quot;: %1 开头</source>
        <translation>missing; a configuration file starts with &quot;format&quot;: %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>版本 %1 未知 (本程序读取版本 %2)</source>
        <translation>version %1 is not known (this program reads version %2)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>应为一个对象</source>
        <translation>expected an object</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>未知的键 (已知: %1)</source>
        <translation>unknown key (known: %1)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>应为六个十六进制字节, 如 12:a0:0c:2e:ef:9e</source>
        <translation>expected six hexadecimal bytes such as 12:a0:0c:2e:ef:9e</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>应为 0-%1 的整数</source>
        <translation>expected a whole number 0-%1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>不属于服务器类型 %1</source>
        <translation>does not belong to serverType %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>需要在同一块中给出 mqtt.serverType</source>
        <translation>needs mqtt.serverType in the same block</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>&quot;%1&quot; 不是 键=值 的形式</source>
        <translation>&quot;%1&quot; is not key=value</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>设备标识不能设置</source>
        <translation>the module&apos;s identity cannot be set</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>未知的键 (可用: %1)</source>
        <translation>unknown key (keys: %1)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>不属于设备将有的服务器类型; 请同时设置 mqtt.serverType</source>
        <translation>does not belong to the server type the module will have; set mqtt.serverType with it</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>文件中没有此项, 设备 (另一种服务器类型) 也没有可保留的值: 将写入空值</source>
        <translation>not in the file, and the module (of another server type) has none to keep: it is written empty</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>目标设备没有%1接口</source>
        <translation>the target module has no %1 interface</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>未知的列 (可用: uid, %1)</source>
        <translation>unknown key (keys: uid, %1)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>列重复</source>
        <translation>column twice</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>表格没有 uid 列</source>
        <translation>the sheet has no uid column</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>搜索未找到设备 &quot;%1&quot;</source>
        <translation>module &quot;%1&quot; not found by the search</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>uid 已在第 %1 行</source>
        <translation>uid already in row %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>与第 %1 行%2 (%3)</source>
        <translation>%2 as row %1 (%3)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>与设备 %1 %2 (%3)</source>
        <translation>%2 as module %1 (%3)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>与表格外的设备 %1 %2 (%3)</source>
        <translation>%2 as module %1, not in the sheet (%3)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 不在设备的子网 %2/%3 内</source>
        <translation>%1 is outside the module&apos;s subnet %2/%3</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>%1 不允许 (允许: %2)</source>
        <translation>%1 is not allowed (allowed: %2)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>空值</source>
        <translation>nothing</translation>
    </message>
    <message>
        <location line="+10"/>
        <location line="+10"/>
        <source>以下之一: %1</source>
        <translation>one of %1</translation>
    </message>
    <message>
        <location line="-8"/>
        <source>大于 %1, 最大 %2 的数</source>
        <translation>a number above %1, at most %2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>true 或 false</source>
        <translation>true or false</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>点分十进制地址, 如 192.168.1.30</source>
        <translation>an IPv4 address such as 192.168.1.30</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>最多 120 个单字节西欧字符的文本</source>
        <translation>a text of at most 120 Latin-1 characters</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>未指定地址</source>
        <translation>the unspecified address</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>环回地址(127.0.0.0/8)</source>
        <translation>a loopback address (127.0.0.0/8)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>组播地址(224.0.0.0/4)</source>
        <translation>a multicast address (224.0.0.0/4)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>保留地址(240.0.0.0/4)</source>
        <translation>a reserved address (240.0.0.0/4)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>本子网的网络地址</source>
        <translation>the network address of its subnet</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>本子网的广播地址</source>
        <translation>the broadcast address of its subnet</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>掩码中的1必须连续，如255.255.255.0</source>
        <translation>its ones must be contiguous, such as 255.255.255.0</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>掩码不能全为0</source>
        <translation>it leaves no bit for the network</translation>
    </message>
    <message>
        <location line="-14"/>
        <source>广播地址</source>
        <translation>the broadcast address</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>%1 不是设备可以使用的地址: %2</source>
        <translation>%1 is not an address a module can have: %2</translation>
    </message>
    <message>
        <location line="+3"/>
        <source> (掩码 %1)</source>
        <translation> (mask %1)</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>串口</source>
        <translation>serial</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>CAN</source>
        <translation>CAN</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>以太网</source>
        <translation>Ethernet</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>的 IP 地址相同</source>
        <translation>the same IP address</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>的 MQTT 客户端标识相同</source>
        <translation>the same MQTT client id</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>的 CAN 地址相同</source>
        <translation>the same CAN address</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>串口配置</source>
        <translation>uart</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>CAN配置</source>
        <translation>can</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>以太网配置</source>
        <translation>eth</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>MQTT配置</source>
        <translation>mqtt</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>设备信息</source>
        <translation>device information</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>提交</source>
        <translation>commit</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>重启</source>
        <translation>restart</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>%1 毫秒内无应答 (已尝试 %2 次)</source>
        <translation>no answer within %1 ms (%2 attempts)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 毫秒内无应答</source>
        <translation>no answer within %1 ms</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>端口拒绝了请求</source>
        <translation>the port refused the request</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>签名错误: 设备信息块不含 &quot;YV&quot;</source>
        <translation>wrong signature: the device-information block does not carry &quot;YV&quot;</translation>
    </message>
    <message>
        <location line="+10"/>
        <location line="+8"/>
        <source>设备返回了异常应答</source>
        <translation>the module answered with a Modbus exception</translation>
    </message>
    <message>
        <location line="-6"/>
        <source>设备的应答不是有效的应答 (错误 %1)</source>
        <translation>the module gave an answer that is no Modbus response (error %1)</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>超时: 设备在线路上没有应答</source>
        <translation>time-out: the module did not answer on the line</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>请求被中止 (线路断开或端口关闭)</source>
        <translation>the request was aborted (line lost or port closed)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>串行线路故障</source>
        <translation>the serial line failed</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>串口错误 %1</source>
        <translation>serial error %1</translation>
    </message>
</context>
<context>
    <name>FleetFileDialogs</name>
    <message>
        <location filename="../ui/fleetfiledialogs.cpp" line="+16"/>
        <source>选择备份文件夹</source>
        <translation>Choose the backup folder</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>选择配置文件</source>
        <translation>Choose a configuration file</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>配置文件 (*.json);;所有文件 (*)</source>
        <translation>Configuration files (*.json);;All files (*)</translation>
    </message>
</context>
<context>
    <name>HistoryDialog</name>
    <message>
        <location filename="../ui/historyrowsmodel.cpp" line="+16"/>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>程序</source>
        <translation>Program</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>用户</source>
        <translation>User</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>主机</source>
        <translation>Host</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>配置块</source>
        <translation>Block</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>修改内容</source>
        <translation>Changes</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>提交结果</source>
        <translation>Commit</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>回读结果</source>
        <translation>Read-back</translation>
    </message>
    <message>
        <location filename="../ui/historydialog.cpp" line="+36"/>
        <source>修改历史</source>
        <translation>History of changes</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>还没有修改记录：%1 不存在</source>
        <translation>No history yet: %1 does not exist</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>无法打开修改记录 %1：%2</source>
        <translation>The history %1 cannot be opened: %2</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>无法读取修改记录 %1：%2</source>
        <translation>The history %1 cannot be read: %2</translation>
    </message>
</context>
<context>
    <name>HistoryRowsModel</name>
    <message>
        <location filename="../ui/historyrowsmodel.cpp" line="+104"/>
        <location line="+13"/>
        <source>已更改</source>
        <translation>changed</translation>
    </message>
    <message>
        <location line="-9"/>
        <source>(无变化)</source>
        <translation>(no change)</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>全部字段 (修改前 → 修改后):</source>
        <translation>Every field (before → after):</translation>
    </message>
</context>
<context>
    <name>RestorePreviewDialog</name>
    <message>
        <location filename="../ui/restorepreviewdialog.cpp" line="+27"/>
        <source>从文件恢复配置</source>
        <translation>Restore from a file</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>设备的配置在上次预览后已被更改 (可能是其他程序写入了设备), 没有写入任何内容。下面是按设备现在的配置重新列出的更改, 请再次确认。</source>
        <translation>The module&apos;s configuration changed after the last preview (another program may have written to it), so nothing was written. The changes below are worked out again from what the module holds now: please confirm again.</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>注意:</source>
        <translation>Notes:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>问题:</source>
        <translation>Problems:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>文件描述的是设备%1, 将写入设备%2: 设备标识不会写入</source>
        <translation>The file describes device %1 and is written to device %2: the identity is not written</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>文件描述的是%1型号的设备, 目标设备的型号是%2</source>
        <translation>The file describes a %1; the target device is a %2</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>文件 %1 不能写入设备 %2, 原因见下方, 不会写入任何内容。</source>
        <translation>The file %1 cannot be written to module %2 for the reasons below; nothing will be written.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>设备 %1 的配置与文件 %2 相同, 无需写入。</source>
        <translation>Module %1 already holds the settings of %2; there is nothing to write.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>将文件 %1 写入设备 %2 会更改以下%3项:</source>
        <translation>Writing %1 to module %2 changes these %3 fields:</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>配置块</source>
        <translation>Block</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>字段</source>
        <translation>Field</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>当前值</source>
        <translation>Current value</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>新值</source>
        <translation>New value</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>(保密)</source>
        <translation>(secret)</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>已更改</source>
        <translation>changed</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
</context>
<context>
    <name>SerialScanDialog</name>
    <message>
        <location filename="../ui/serialscandialog.cpp" line="+35"/>
        <source>扫描串口设备</source>
        <translation>Scan serial line</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>全部波特率</source>
        <translation>Every baud rate</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>全部校验方式</source>
        <translation>Every parity</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>每个地址先发送ASCII转Modbus命令（出厂状态的设备；每个地址多约0.4秒）</source>
        <translation>Send each address the ASCII-to-Modbus command first (modules as they leave the factory; about 0.4 s more per address)</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>串口</source>
        <translation>Port</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+17"/>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <location line="-16"/>
        <location line="+16"/>
        <source>校验</source>
        <translation>Parity</translation>
    </message>
    <message>
        <location line="-15"/>
        <source>地址范围</source>
        <translation>Addresses</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+110"/>
        <source>开始扫描</source>
        <translation>Start scan</translation>
    </message>
    <message>
        <location line="-98"/>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>UID</source>
        <translation>UID</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>使用所选设备连接</source>
        <translation>Connect to the chosen module</translation>
    </message>
    <message>
        <location line="+55"/>
        <source>请选择串口</source>
        <translation>Choose a serial port</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>最长约需%1秒</source>
        <translation>At most about %1 s</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>停止扫描</source>
        <translation>Stop scan</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>正在扫描：%1 %2，地址%3</source>
        <translation>Scanning: %1 %2, address %3</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>扫描完成，找到%1个设备</source>
        <translation>Scan finished, %1 module(s) found</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>扫描已停止，找到%1个设备</source>
        <translation>Scan stopped, %1 module(s) found</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>串口出错，扫描已停止</source>
        <translation>Serial port error, scan stopped</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>串口无法打开：%1</source>
        <translation>The serial port cannot be opened: %1</translation>
    </message>
</context>
<context>
    <name>TrafficMonitorDialog</name>
    <message>
        <location filename="../ui/trafficmonitordialog.cpp" line="+22"/>
        <source>通信监视</source>
        <translation>Traffic monitor</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>保存...</source>
        <translation>Save...</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>模块 UID、地址或端口</source>
        <translation>Module UID, address or port</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>筛选：</source>
        <translation>Filter:</translation>
    </message>
    <message>
        <location line="+88"/>
        <source>保存通信记录</source>
        <translation>Save traffic</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>文本文件 (*.txt);;CSV 文件 (*.csv);;pcapng 抓包文件 (*.pcapng)</source>
        <translation>Text files (*.txt);;CSV files (*.csv);;pcapng captures (*.pcapng)</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>无法写入文件 %1</source>
        <translation>Cannot write the file %1</translation>
    </message>
</context>
<context>
    <name>TrafficRowsModel</name>
    <message>
        <location filename="../ui/trafficrowsmodel.cpp" line="+29"/>
        <source>发送</source>
        <translation>Sent</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>接收</source>
        <translation>Received</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>方向</source>
        <translation>Direction</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>内容</source>
        <translation>Summary</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>数据</source>
        <translation>Bytes</translation>
    </message>
</context>
<context>
    <name>WindowBackup</name>
    <message>
        <location filename="../ui/windowbackup.cpp" line="+28"/>
        <source>正在备份%1台设备的配置到 %2</source>
        <translation>Backing up %1 modules to %2</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>正在备份设备配置...</source>
        <translation>Backing up the modules...</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>备份设备配置</source>
        <translation>Backup</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>设备%1的配置未能保存: %2</source>
        <translation>The settings of module %1 could not be saved: %2</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>设备%1读取失败: %2</source>
        <translation>Reading module %1 failed: %2</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>备份已取消, 正在读取的设备完成后结束</source>
        <translation>Backup cancelled; it ends when the modules being read are done</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>备份结束: %1台已保存, %2台失败, %3台已取消</source>
        <translation>Backup over: %1 saved, %2 failed, %3 cancelled</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>连接已关闭, 备份中止: %1台已保存</source>
        <translation>The connection was closed, backup stopped: %1 saved</translation>
    </message>
</context>
<context>
    <name>WindowHistory</name>
    <message>
        <location filename="../ui/windowhistory.cpp" line="+56"/>
        <source>修改暂时未能记入历史，文件可用后自动补记（%1条等待中）：%2</source>
        <translation>The change could not be recorded in the history yet; it will be once the file is free (%1 waiting): %2</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>等待中的修改已记入历史（%1条）</source>
        <translation>The waiting changes were recorded in the history (%1)</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>历史服务器暂时不可用，修改已暂存在本地（%1，%2条等待中），服务器恢复后自动发送：%3</source>
        <translation>The history server cannot be reached; the changes wait locally (%1, %2 waiting) and are sent when it is back: %3</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>写入已发送到设备，但修改记录未能保存：%1</source>
        <translation>The write was sent to the device, but the history could not record it: %1</translation>
    </message>
</context>
<context>
    <name>WindowRestore</name>
    <message>
        <location filename="../ui/windowrestore.cpp" line="+32"/>
        <source>正在读取设备%1的配置...</source>
        <translation>Reading the settings of module %1...</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>读取设备配置失败, 未写入: %1</source>
        <translation>Reading the module failed, nothing written: %1</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>恢复已取消, 未写入任何配置</source>
        <translation>Restore cancelled, nothing written</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>正在确认设备%1的配置自预览后未被更改...</source>
        <translation>Checking that module %1 has not changed since the preview...</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>设备%1的配置在预览后已被更改, 未写入任何配置; 请按新的预览再次确认</source>
        <translation>Module %1 changed after the preview, nothing written; please confirm the new preview</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>正在写入 %1 ...</source>
        <translation>Writing %1 ...</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>恢复完成, 重启设备后新配置生效</source>
        <translation>Restore done; the settings take effect when the device restarts</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>恢复未全部成功, 请检查上面的配置块</source>
        <translation>The restore did not fully succeed; see the blocks above</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>已写入并校验一致</source>
        <translation>written and verified</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 写入 %2, 读回 %3</source>
        <translation>%1 written %2, read back %3</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>已写入, 但读回不一致: </source>
        <translation>written, but the read-back differs: </translation>
    </message>
    <message>
        <location line="+3"/>
        <source>失败: </source>
        <translation>failed: </translation>
    </message>
    <message>
        <location line="+28"/>
        <source>连接已关闭, 恢复中止</source>
        <translation>The connection was closed, restore stopped</translation>
    </message>
</context>
</TS>
