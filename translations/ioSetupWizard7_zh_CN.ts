<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<context>
    <name>CodeLabels</name>
    <message>
        <location filename="../ui/codelabels.cpp" line="+9"/>
        <source>无校验</source>
        <translation>无校验</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>奇校验</source>
        <translation>奇校验</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>偶校验</source>
        <translation>偶校验</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>通用</source>
        <translation>通用</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>阿里云</source>
        <translation>阿里云</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>数据变动时发送</source>
        <translation>数据变动时发送</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>定时发送</source>
        <translation>定时发送</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>询问时发送</source>
        <translation>询问时发送</translation>
    </message>
</context>
<context>
    <name>ConfDevUI</name>
    <message>
        <location filename="../ui/confdevui.ui" line="+26"/>
        <location filename="../ui/confdevui.cpp" line="+282"/>
        <source>通信配置工具</source>
        <translation>通信配置工具</translation>
    </message>
    <message>
        <location line="+38"/>
        <source>串口通信协议</source>
        <translation>串口通信协议</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>波特率</source>
        <translation>波特率</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>停止位</source>
        <translation>停止位</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>校验位</source>
        <translation>校验位</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>设备地址</source>
        <translation>设备地址</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>ASCII自动发送</source>
        <translation>ASCII自动发送</translation>
    </message>
    <message>
        <location filename="../ui/confdevuitexts.h" line="+83"/>
        <source>不自动发送</source>
        <translation>不自动发送</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>自动发送</source>
        <translation>自动发送</translation>
    </message>
    <message>
        <location filename="../ui/confdevui.ui" line="+10"/>
        <source>自动发送间隔时间（ms）</source>
        <translation>自动发送间隔时间（ms）</translation>
    </message>
    <message>
        <location line="+42"/>
        <source>写入串口配置</source>
        <translation>写入串口配置</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>网络通信协议</source>
        <translation>网络通信协议</translation>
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
        <translation>打开</translation>
    </message>
    <message>
        <location line="-387"/>
        <source>IP地址</source>
        <translation>IP地址</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>子网掩码</source>
        <translation>子网掩码</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>网关</source>
        <translation>网关</translation>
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
        <translation>写入网络配置</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>配置提示</source>
        <translation>配置提示</translation>
    </message>
    <message>
        <location line="+44"/>
        <source>选择连接接口</source>
        <translation>选择连接接口</translation>
    </message>
    <message>
        <location line="+10"/>
        <location filename="../ui/confdevuitexts.h" line="-70"/>
        <source>连接设备</source>
        <translation>连接设备</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>搜索以太网设备</source>
        <translation>搜索以太网设备</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>读配置状态</source>
        <translation>读配置状态</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>重启设备</source>
        <translation>重启设备</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>载入默认参数</source>
        <translation>载入默认参数</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>CAN通信协议</source>
        <translation>CAN通信协议</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>ZT-CAN V1</source>
        <translation>ZT-CAN V1</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>CAN地址</source>
        <translation>CAN地址</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>CAN波特率</source>
        <translation>CAN波特率</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>写入CAN配置</source>
        <translation>写入CAN配置</translation>
    </message>
    <message>
        <location line="+13"/>
        <location filename="../ui/confdevuitexts.h" line="+90"/>
        <source>MQTT配置</source>
        <translation>MQTT配置</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>MQTT功能</source>
        <translation>MQTT功能</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>主题发布模式</source>
        <translation>主题发布模式</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>最小/自动发送间隔时间（s）</source>
        <translation>最小/自动发送间隔时间（s）</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>MQTT发布主题（上传采集数据）</source>
        <translation>MQTT发布主题（上传采集数据）</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>MQTT订阅主题（接收输出设定）</source>
        <translation>MQTT订阅主题（接收输出设定）</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>服务器类型</source>
        <translation>服务器类型</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>服务器地址</source>
        <translation>服务器地址</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>服务器端口</source>
        <translation>服务器端口</translation>
    </message>
    <message>
        <location line="+60"/>
        <source>匿名登录时，用户名、密码不填</source>
        <translation>匿名登录时，用户名、密码不填</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>用户名</source>
        <translation>用户名</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>密码</source>
        <translation>密码</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>ClientID(非必填）</source>
        <translation>ClientID(非必填）</translation>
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
        <translation>写入MQTT配置</translation>
    </message>
    <message>
        <location filename="../ui/confdevuitexts.h" line="-93"/>
        <source>已选择接口</source>
        <translation>已选择接口</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>以太网</source>
        <translation>以太网</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>地址</source>
        <translation>地址</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>断开连接</source>
        <translation>断开连接</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>使用以太网配置</source>
        <translation>使用以太网配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>使用串口%1配置</source>
        <translation>使用串口%1配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>关闭配置接口</source>
        <translation>关闭配置接口</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>获取到%1台设备配置信息</source>
        <translation>获取到%1台设备配置信息</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>请选择需要配置的设备</source>
        <translation>请选择需要配置的设备</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>获取到1台设备配置信息</source>
        <translation>获取到1台设备配置信息</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>打开串口失败</source>
        <translation>打开串口失败</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>打开串口%1失败</source>
        <translation>打开串口%1失败</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>串口可能已被占用</source>
        <translation>串口可能已被占用</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>错误</source>
        <translation>错误</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>请先选择使用的接口并连接设备</source>
        <translation>请先选择使用的接口并连接设备</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>失败</source>
        <translation>失败</translation>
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
        <translation>没有通过网络搜索到设备,请检查以下项目。

 1: 设备上电后通常需3~8秒才能连接网络。

 2: 检查网线是否连接好。设备连接到交换机，路由器等设备后网口灯会点亮。

 3: 确保配置软件所在的计算机和设备处于同一网络。

 4: 确保设备供电电压符合设备要求。

 5: 使用计算机用网线直接设备时，计算机可能需要配置为静态IP地址。

 </translation>
    </message>
    <message>
        <location line="+7"/>
        <source>序号</source>
        <translation>序号</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>设备型号</source>
        <translation>设备型号</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>串口地址</source>
        <translation>串口地址</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>网口当前地址</source>
        <translation>网口当前地址</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>网络通信数据错误</source>
        <translation>网络通信数据错误</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>连接可能已断开</source>
        <translation>连接可能已断开</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>串口通信错误,请检查以下项目。

 1: 确认串口号是否正确。

 2: 确认波特率、停止位、校验位、设备地址 是否正确。 

 3: 一个RS485线路上只能接1个相同地址的模块,接多个模块时地址必须不同。

 4: 确保设备供电电压符合设备要求。

 </source>
        <translation>串口通信错误,请检查以下项目。

 1: 确认串口号是否正确。

 2: 确认波特率、停止位、校验位、设备地址 是否正确。 

 3: 一个RS485线路上只能接1个相同地址的模块,接多个模块时地址必须不同。

 4: 确保设备供电电压符合设备要求。

 </translation>
    </message>
    <message>
        <location line="+4"/>
        <source>串口通信错误</source>
        <translation>串口通信错误</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>通信失败</source>
        <translation>通信失败</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>获取到设备串口配置信息</source>
        <translation>获取到设备串口配置信息</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>获取到设备网口配置信息</source>
        <translation>获取到设备网口配置信息</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>获取到设备MQTT配置信息</source>
        <translation>获取到设备MQTT配置信息</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>获取到设备CAN口配置信息</source>
        <translation>获取到设备CAN口配置信息</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>写入串口配置成功,重启设备后新配置生效</source>
        <translation>写入串口配置成功,重启设备后新配置生效</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>写入网口配置成功,重启设备后新配置生效</source>
        <translation>写入网口配置成功,重启设备后新配置生效</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>写入MQTT配置成功,重启设备后新配置生效</source>
        <translation>写入MQTT配置成功,重启设备后新配置生效</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>写入CAN口配置成功,重启设备后新配置生效</source>
        <translation>写入CAN口配置成功,重启设备后新配置生效</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>写入%1未确认: 设备读回的值与写入的不一致</source>
        <translation>写入%1未确认: 设备读回的值与写入的不一致</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>写入未确认</source>
        <translation>写入未确认</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>设备已应答写入, 但读回的值与写入的不一致:</source>
        <translation>设备已应答写入, 但读回的值与写入的不一致:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1: 写入 %2, 读回 %3</source>
        <translation>%1: 写入 %2, 读回 %3</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>写入%1未确认: 读回失败, 错误%2</source>
        <translation>写入%1未确认: 读回失败, 错误%2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>已连接设备</source>
        <translation>已连接设备</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>有设备应答但没有有效的设备ID(FFFFFFFFFFFFFFFFFFFFFFFF)，无法通过网络配置，请通过该设备的串口配置</source>
        <translation>有设备应答但没有有效的设备ID(FFFFFFFFFFFFFFFFFFFFFFFF)，无法通过网络配置，请通过该设备的串口配置</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>应答的设备超过%1台，其余设备未列出</source>
        <translation>应答的设备超过%1台，其余设备未列出</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>有%1个应答搜索的设备ID没有回应读取，未列出</source>
        <translation>有%1个应答搜索的设备ID没有回应读取，未列出</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>网络端口%1已被其他程序占用，请关闭其他配置软件后重新连接</source>
        <translation>网络端口%1已被其他程序占用，请关闭其他配置软件后重新连接</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>串口连接已断开，请检查串口线和设备后重新连接</source>
        <translation>串口连接已断开，请检查串口线和设备后重新连接</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>设备即将重启，请稍后重新连接</source>
        <translation>设备即将重启，请稍后重新连接</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>当前设备信息为空</source>
        <translation>当前设备信息为空</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>网络配置</source>
        <translation>网络配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>IP地址格式错误</source>
        <translation>IP地址格式错误</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>子网掩码格式错误</source>
        <translation>子网掩码格式错误</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>网关格式错误</source>
        <translation>网关格式错误</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>DNS1格式错误</source>
        <translation>DNS1格式错误</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>DNS2格式错误</source>
        <translation>DNS2格式错误</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>请选择串口波特率</source>
        <translation>请选择串口波特率</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>请选择停止位</source>
        <translation>请选择停止位</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>请选择CAN波特率</source>
        <translation>请选择CAN波特率</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>请选择MQTT发送方式</source>
        <translation>请选择MQTT发送方式</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>请选择MQTT服务器类型</source>
        <translation>请选择MQTT服务器类型</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>未定义类型</source>
        <translation>未定义类型</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>定时发送间隔时间（s）</source>
        <translation>定时发送间隔时间（s）</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>最小发送间隔时间（s）</source>
        <translation>最小发送间隔时间（s）</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>语言设置未能保存到%1，请确认该文件可以写入</source>
        <translation>语言设置未能保存到%1，请确认该文件可以写入</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>警告：IP地址%1被多台设备同时使用：%2</source>
        <translation>警告：IP地址%1被多台设备同时使用：%2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>该IP地址与其他设备重复</source>
        <translation>该IP地址与其他设备重复</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>导出设备列表</source>
        <translation>导出设备列表</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>CSV文件 (*.csv)</source>
        <translation>CSV文件 (*.csv)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>设备列表已导出到%1</source>
        <translation>设备列表已导出到%1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>设备列表未能导出到%1：%2</source>
        <translation>设备列表未能导出到%1：%2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>导出为配置表</source>
        <translation>导出为配置表</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>配置表已导出到%1</source>
        <translation>配置表已导出到%1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>配置表未能导出到%1：%2</source>
        <translation>配置表未能导出到%1：%2</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>正在搜索、连接、备份或恢复, 请等它结束后再试</source>
        <translation>正在搜索、连接、备份或恢复, 请等它结束后再试</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>从文件恢复配置</source>
        <translation>从文件恢复配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>文件%1不能用于恢复:
%2</source>
        <translation>文件%1不能用于恢复:
%2</translation>
    </message>
</context>
<context>
    <name>ConfigBlockText</name>
    <message>
        <location filename="../ui/configblocktext.cpp" line="+9"/>
        <source>串口配置</source>
        <translation>串口配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>CAN配置</source>
        <translation>CAN配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>网口配置</source>
        <translation>网口配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>MQTT配置</source>
        <translation>MQTT配置</translation>
    </message>
</context>
<context>
    <name>DeviceListExport</name>
    <message>
        <location filename="../ui/devicelistexport.cpp" line="+26"/>
        <source>串口协议</source>
        <translation>串口协议</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>串口波特率</source>
        <translation>串口波特率</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>校验位</source>
        <translation>校验位</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>停止位</source>
        <translation>停止位</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ASCII自动发送</source>
        <translation>ASCII自动发送</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>自动发送间隔（ms）</source>
        <translation>自动发送间隔（ms）</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>CAN地址</source>
        <translation>CAN地址</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>CAN波特率（kbit/s）</source>
        <translation>CAN波特率（kbit/s）</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>DHCP</source>
        <translation>DHCP</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>IP地址</source>
        <translation>IP地址</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>子网掩码</source>
        <translation>子网掩码</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>网关</source>
        <translation>网关</translation>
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
        <translation>MQTT启用</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>MQTT发送方式</source>
        <translation>MQTT发送方式</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>MQTT发送间隔（s）</source>
        <translation>MQTT发送间隔（s）</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>MQTT服务器类型</source>
        <translation>MQTT服务器类型</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>MQTT服务器地址</source>
        <translation>MQTT服务器地址</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>MQTT服务器端口</source>
        <translation>MQTT服务器端口</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>MQTT用户名</source>
        <translation>MQTT用户名</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>MQTT客户端ID</source>
        <translation>MQTT客户端ID</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>阿里云ProductKey</source>
        <translation>阿里云ProductKey</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>阿里云DeviceName</source>
        <translation>阿里云DeviceName</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>MQTT发布主题</source>
        <translation>MQTT发布主题</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>MQTT订阅主题</source>
        <translation>MQTT订阅主题</translation>
    </message>
</context>
<context>
    <name>DeviceListMenu</name>
    <message>
        <location filename="../ui/devicelistmenu.cpp" line="+8"/>
        <source>导出设备列表...</source>
        <translation>导出设备列表...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>导出为配置表...</source>
        <translation>导出为配置表...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>备份此设备配置...</source>
        <translation>备份此设备配置...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>备份全部设备配置...</source>
        <translation>备份全部设备配置...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>从文件恢复配置...</source>
        <translation>从文件恢复配置...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>修改历史...</source>
        <translation>修改历史...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>扫描串口设备...</source>
        <translation>扫描串口设备...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>通信监视...</source>
        <translation>通信监视...</translation>
    </message>
</context>
<context>
    <name>DialogChoseConnPort</name>
    <message>
        <location filename="../ui/dialogchoseconnport.ui" line="+14"/>
        <source>选择连接接口</source>
        <translation>选择连接接口</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>使用串口配置</source>
        <translation>使用串口配置</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>使用以太网接口配置</source>
        <translation>使用以太网接口配置</translation>
    </message>
    <message>
        <location line="+49"/>
        <source>串口</source>
        <translation>串口</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>波特率</source>
        <translation>波特率</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>停止位</source>
        <translation>停止位</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>校验位</source>
        <translation>校验位</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>设备地址</source>
        <translation>设备地址</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>载入默认参数</source>
        <translation>载入默认参数</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>确定</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>FactText</name>
    <message>
        <location filename="../ui/facttext.cpp" line="+39"/>
        <source>“%1”中有模块无法保存的字符（只能使用Latin-1字符），未写入</source>
        <translation>“%1”中有模块无法保存的字符（只能使用Latin-1字符），未写入</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>“%1”超过%2个字符，模块无法保存，未写入</source>
        <translation>“%1”超过%2个字符，模块无法保存，未写入</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>IP地址%1不可用：它是%2，设备重启后将无法访问</source>
        <translation>IP地址%1不可用：它是%2，设备重启后将无法访问</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>子网掩码%1不可用：%2</source>
        <translation>子网掩码%1不可用：%2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>“%1”的值%2超出范围（%3），未写入</source>
        <translation>“%1”的值%2超出范围（%3），未写入</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>已写入, 但读回失败: %1</source>
        <translation>已写入, 但读回失败: %1</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>修改记录 %1 被其他程序占用 (%2): %3</source>
        <translation>修改记录 %1 被其他程序占用 (%2): %3</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>修改记录 %1 不可用 (%2): %3</source>
        <translation>修改记录 %1 不可用 (%2): %3</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>没有安装 Qt 的 SQLite 驱动</source>
        <translation>没有安装 Qt 的 SQLite 驱动</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>不是修改记录文件 (没有结构版本)</source>
        <translation>不是修改记录文件 (没有结构版本)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>由更新的版本写入 (结构版本 %1)</source>
        <translation>由更新的版本写入 (结构版本 %1)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>以只读方式打开</source>
        <translation>以只读方式打开</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>没有安装 Qt 的 PostgreSQL 驱动</source>
        <translation>没有安装 Qt 的 PostgreSQL 驱动</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>地址中含有密码: 请改用 ~/.pgpass 或 PGPASSWORD 提供密码</source>
        <translation>地址中含有密码: 请改用 ~/.pgpass 或 PGPASSWORD 提供密码</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>不是 postgresql://用户@主机:端口/数据库 形式的地址</source>
        <translation>不是 postgresql://用户@主机:端口/数据库 形式的地址</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>打开</source>
        <translation>打开</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>读取</source>
        <translation>读取</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>写入</source>
        <translation>写入</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>零字符会截断设备中的文本</source>
        <translation>零字符会截断设备中的文本</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>含有单字节西欧字符集以外的字符</source>
        <translation>含有单字节西欧字符集以外的字符</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>字符 %1 (U+%2) 不在单字节西欧字符集内</source>
        <translation>字符 %1 (U+%2) 不在单字节西欧字符集内</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 字节, 最多 %2 字节</source>
        <translation>%1 字节, 最多 %2 字节</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 不是子网掩码: %2</source>
        <translation>%1 不是子网掩码: %2</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 不在 %2/%3 的子网内</source>
        <translation>%1 不在 %2/%3 的子网内</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>无法读取 %1: %2</source>
        <translation>无法读取 %1: %2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>文件格式错误 (第 %1 字节): %2</source>
        <translation>文件格式错误 (第 %1 字节): %2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>文件内容应为一个对象</source>
        <translation>文件内容应为一个对象</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>缺少此项; 配置文件以 &quot;format&quot;: %1 开头</source>
        <translation>缺少此项; 配置文件以 &quot;format&quot;: %1 开头</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>版本 %1 未知 (本程序读取版本 %2)</source>
        <translation>版本 %1 未知 (本程序读取版本 %2)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>应为一个对象</source>
        <translation>应为一个对象</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>未知的键 (已知: %1)</source>
        <translation>未知的键 (已知: %1)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>应为六个十六进制字节, 如 12:a0:0c:2e:ef:9e</source>
        <translation>应为六个十六进制字节, 如 12:a0:0c:2e:ef:9e</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>应为 0-%1 的整数</source>
        <translation>应为 0-%1 的整数</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>不属于服务器类型 %1</source>
        <translation>不属于服务器类型 %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>需要在同一块中给出 mqtt.serverType</source>
        <translation>需要在同一块中给出 mqtt.serverType</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>&quot;%1&quot; 不是 键=值 的形式</source>
        <translation>&quot;%1&quot; 不是 键=值 的形式</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>设备标识不能设置</source>
        <translation>设备标识不能设置</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>未知的键 (可用: %1)</source>
        <translation>未知的键 (可用: %1)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>不属于设备将有的服务器类型; 请同时设置 mqtt.serverType</source>
        <translation>不属于设备将有的服务器类型; 请同时设置 mqtt.serverType</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>文件中没有此项, 设备 (另一种服务器类型) 也没有可保留的值: 将写入空值</source>
        <translation>文件中没有此项, 设备 (另一种服务器类型) 也没有可保留的值: 将写入空值</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>目标设备没有%1接口</source>
        <translation>目标设备没有%1接口</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>未知的列 (可用: uid, %1)</source>
        <translation>未知的列 (可用: uid, %1)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>列重复</source>
        <translation>列重复</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>表格没有 uid 列</source>
        <translation>表格没有 uid 列</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>搜索未找到设备 &quot;%1&quot;</source>
        <translation>搜索未找到设备 &quot;%1&quot;</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>uid 已在第 %1 行</source>
        <translation>uid 已在第 %1 行</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>与第 %1 行%2 (%3)</source>
        <translation>与第 %1 行%2 (%3)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>与设备 %1 %2 (%3)</source>
        <translation>与设备 %1 %2 (%3)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>与表格外的设备 %1 %2 (%3)</source>
        <translation>与表格外的设备 %1 %2 (%3)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 不在设备的子网 %2/%3 内</source>
        <translation>%1 不在设备的子网 %2/%3 内</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>%1 不允许 (允许: %2)</source>
        <translation>%1 不允许 (允许: %2)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>空值</source>
        <translation>空值</translation>
    </message>
    <message>
        <location line="+10"/>
        <location line="+10"/>
        <source>以下之一: %1</source>
        <translation>以下之一: %1</translation>
    </message>
    <message>
        <location line="-8"/>
        <source>大于 %1, 最大 %2 的数</source>
        <translation>大于 %1, 最大 %2 的数</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>true 或 false</source>
        <translation>true 或 false</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>点分十进制地址, 如 192.168.1.30</source>
        <translation>点分十进制地址, 如 192.168.1.30</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>最多 120 个单字节西欧字符的文本</source>
        <translation>最多 120 个单字节西欧字符的文本</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>未指定地址</source>
        <translation>未指定地址</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>环回地址(127.0.0.0/8)</source>
        <translation>环回地址(127.0.0.0/8)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>组播地址(224.0.0.0/4)</source>
        <translation>组播地址(224.0.0.0/4)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>保留地址(240.0.0.0/4)</source>
        <translation>保留地址(240.0.0.0/4)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>本子网的网络地址</source>
        <translation>本子网的网络地址</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>本子网的广播地址</source>
        <translation>本子网的广播地址</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>掩码中的1必须连续，如255.255.255.0</source>
        <translation>掩码中的1必须连续，如255.255.255.0</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>掩码不能全为0</source>
        <translation>掩码不能全为0</translation>
    </message>
    <message>
        <location line="-14"/>
        <source>广播地址</source>
        <translation>广播地址</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>%1 不是设备可以使用的地址: %2</source>
        <translation>%1 不是设备可以使用的地址: %2</translation>
    </message>
    <message>
        <location line="+3"/>
        <source> (掩码 %1)</source>
        <translation> (掩码 %1)</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>串口</source>
        <translation>串口</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>CAN</source>
        <translation>CAN</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>以太网</source>
        <translation>以太网</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>的 IP 地址相同</source>
        <translation>的 IP 地址相同</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>的 MQTT 客户端标识相同</source>
        <translation>的 MQTT 客户端标识相同</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>的 CAN 地址相同</source>
        <translation>的 CAN 地址相同</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>串口配置</source>
        <translation>串口配置</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>CAN配置</source>
        <translation>CAN配置</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>以太网配置</source>
        <translation>以太网配置</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>MQTT配置</source>
        <translation>MQTT配置</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>设备信息</source>
        <translation>设备信息</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>提交</source>
        <translation>提交</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>重启</source>
        <translation>重启</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>%1 毫秒内无应答 (已尝试 %2 次)</source>
        <translation>%1 毫秒内无应答 (已尝试 %2 次)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 毫秒内无应答</source>
        <translation>%1 毫秒内无应答</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>端口拒绝了请求</source>
        <translation>端口拒绝了请求</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>签名错误: 设备信息块不含 &quot;YV&quot;</source>
        <translation>签名错误: 设备信息块不含 &quot;YV&quot;</translation>
    </message>
    <message>
        <location line="+10"/>
        <location line="+8"/>
        <source>设备返回了异常应答</source>
        <translation>设备返回了异常应答</translation>
    </message>
    <message>
        <location line="-6"/>
        <source>设备的应答不是有效的应答 (错误 %1)</source>
        <translation>设备的应答不是有效的应答 (错误 %1)</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>超时: 设备在线路上没有应答</source>
        <translation>超时: 设备在线路上没有应答</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>请求被中止 (线路断开或端口关闭)</source>
        <translation>请求被中止 (线路断开或端口关闭)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>串行线路故障</source>
        <translation>串行线路故障</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>串口错误 %1</source>
        <translation>串口错误 %1</translation>
    </message>
</context>
<context>
    <name>FleetFileDialogs</name>
    <message>
        <location filename="../ui/fleetfiledialogs.cpp" line="+16"/>
        <source>选择备份文件夹</source>
        <translation>选择备份文件夹</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>选择配置文件</source>
        <translation>选择配置文件</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>配置文件 (*.json);;所有文件 (*)</source>
        <translation>配置文件 (*.json);;所有文件 (*)</translation>
    </message>
</context>
<context>
    <name>HistoryDialog</name>
    <message>
        <location filename="../ui/historyrowsmodel.cpp" line="+16"/>
        <source>时间</source>
        <translation>时间</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>程序</source>
        <translation>程序</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>用户</source>
        <translation>用户</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>主机</source>
        <translation>主机</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>配置块</source>
        <translation>配置块</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>修改内容</source>
        <translation>修改内容</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>提交结果</source>
        <translation>提交结果</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>回读结果</source>
        <translation>回读结果</translation>
    </message>
    <message>
        <location filename="../ui/historydialog.cpp" line="+36"/>
        <source>修改历史</source>
        <translation>修改历史</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>还没有修改记录：%1 不存在</source>
        <translation>还没有修改记录：%1 不存在</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>无法打开修改记录 %1：%2</source>
        <translation>无法打开修改记录 %1：%2</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>无法读取修改记录 %1：%2</source>
        <translation>无法读取修改记录 %1：%2</translation>
    </message>
</context>
<context>
    <name>HistoryRowsModel</name>
    <message>
        <location filename="../ui/historyrowsmodel.cpp" line="+104"/>
        <location line="+13"/>
        <source>已更改</source>
        <translation>已更改</translation>
    </message>
    <message>
        <location line="-9"/>
        <source>(无变化)</source>
        <translation>(无变化)</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>全部字段 (修改前 → 修改后):</source>
        <translation>全部字段 (修改前 → 修改后):</translation>
    </message>
</context>
<context>
    <name>RestorePreviewDialog</name>
    <message>
        <location filename="../ui/restorepreviewdialog.cpp" line="+27"/>
        <source>从文件恢复配置</source>
        <translation>从文件恢复配置</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>设备的配置在上次预览后已被更改 (可能是其他程序写入了设备), 没有写入任何内容。下面是按设备现在的配置重新列出的更改, 请再次确认。</source>
        <translation>设备的配置在上次预览后已被更改 (可能是其他程序写入了设备), 没有写入任何内容。下面是按设备现在的配置重新列出的更改, 请再次确认。</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>注意:</source>
        <translation>注意:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>问题:</source>
        <translation>问题:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>写入</source>
        <translation>写入</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>文件描述的是设备%1, 将写入设备%2: 设备标识不会写入</source>
        <translation>文件描述的是设备%1, 将写入设备%2: 设备标识不会写入</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>文件描述的是%1型号的设备, 目标设备的型号是%2</source>
        <translation>文件描述的是%1型号的设备, 目标设备的型号是%2</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>文件 %1 不能写入设备 %2, 原因见下方, 不会写入任何内容。</source>
        <translation>文件 %1 不能写入设备 %2, 原因见下方, 不会写入任何内容。</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>设备 %1 的配置与文件 %2 相同, 无需写入。</source>
        <translation>设备 %1 的配置与文件 %2 相同, 无需写入。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>将文件 %1 写入设备 %2 会更改以下%3项:</source>
        <translation>将文件 %1 写入设备 %2 会更改以下%3项:</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>配置块</source>
        <translation>配置块</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>字段</source>
        <translation>字段</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>当前值</source>
        <translation>当前值</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>新值</source>
        <translation>新值</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>(保密)</source>
        <translation>(保密)</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>已更改</source>
        <translation>已更改</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>错误</source>
        <translation>错误</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>警告</source>
        <translation>警告</translation>
    </message>
</context>
<context>
    <name>SerialScanDialog</name>
    <message>
        <location filename="../ui/serialscandialog.cpp" line="+35"/>
        <source>扫描串口设备</source>
        <translation>扫描串口设备</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>全部波特率</source>
        <translation>全部波特率</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>全部校验方式</source>
        <translation>全部校验方式</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>每个地址先发送ASCII转Modbus命令（出厂状态的设备；每个地址多约0.4秒）</source>
        <translation>每个地址先发送ASCII转Modbus命令（出厂状态的设备；每个地址多约0.4秒）</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>串口</source>
        <translation>串口</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+17"/>
        <source>波特率</source>
        <translation>波特率</translation>
    </message>
    <message>
        <location line="-16"/>
        <location line="+16"/>
        <source>校验</source>
        <translation>校验</translation>
    </message>
    <message>
        <location line="-15"/>
        <source>地址范围</source>
        <translation>地址范围</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+110"/>
        <source>开始扫描</source>
        <translation>开始扫描</translation>
    </message>
    <message>
        <location line="-98"/>
        <source>地址</source>
        <translation>地址</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>型号</source>
        <translation>型号</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>UID</source>
        <translation>UID</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>使用所选设备连接</source>
        <translation>使用所选设备连接</translation>
    </message>
    <message>
        <location line="+55"/>
        <source>请选择串口</source>
        <translation>请选择串口</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>最长约需%1秒</source>
        <translation>最长约需%1秒</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>停止扫描</source>
        <translation>停止扫描</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>正在扫描：%1 %2，地址%3</source>
        <translation>正在扫描：%1 %2，地址%3</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>扫描完成，找到%1个设备</source>
        <translation>扫描完成，找到%1个设备</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>扫描已停止，找到%1个设备</source>
        <translation>扫描已停止，找到%1个设备</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>串口出错，扫描已停止</source>
        <translation>串口出错，扫描已停止</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>串口无法打开：%1</source>
        <translation>串口无法打开：%1</translation>
    </message>
</context>
<context>
    <name>TrafficMonitorDialog</name>
    <message>
        <location filename="../ui/trafficmonitordialog.cpp" line="+22"/>
        <source>通信监视</source>
        <translation>通信监视</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>暂停</source>
        <translation>暂停</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>清空</source>
        <translation>清空</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>保存...</source>
        <translation>保存...</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>模块 UID、地址或端口</source>
        <translation>模块 UID、地址或端口</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>筛选：</source>
        <translation>筛选：</translation>
    </message>
    <message>
        <location line="+88"/>
        <source>保存通信记录</source>
        <translation>保存通信记录</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>文本文件 (*.txt);;CSV 文件 (*.csv);;pcapng 抓包文件 (*.pcapng)</source>
        <translation>文本文件 (*.txt);;CSV 文件 (*.csv);;pcapng 抓包文件 (*.pcapng)</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>错误</source>
        <translation>错误</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>无法写入文件 %1</source>
        <translation>无法写入文件 %1</translation>
    </message>
</context>
<context>
    <name>TrafficRowsModel</name>
    <message>
        <location filename="../ui/trafficrowsmodel.cpp" line="+29"/>
        <source>发送</source>
        <translation>发送</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>接收</source>
        <translation>接收</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>时间</source>
        <translation>时间</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>方向</source>
        <translation>方向</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>通道</source>
        <translation>通道</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>内容</source>
        <translation>内容</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>数据</source>
        <translation>数据</translation>
    </message>
</context>
<context>
    <name>WindowBackup</name>
    <message>
        <location filename="../ui/windowbackup.cpp" line="+28"/>
        <source>正在备份%1台设备的配置到 %2</source>
        <translation>正在备份%1台设备的配置到 %2</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>正在备份设备配置...</source>
        <translation>正在备份设备配置...</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>备份设备配置</source>
        <translation>备份设备配置</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>设备%1的配置未能保存: %2</source>
        <translation>设备%1的配置未能保存: %2</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>设备%1读取失败: %2</source>
        <translation>设备%1读取失败: %2</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>备份已取消, 正在读取的设备完成后结束</source>
        <translation>备份已取消, 正在读取的设备完成后结束</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>备份结束: %1台已保存, %2台失败, %3台已取消</source>
        <translation>备份结束: %1台已保存, %2台失败, %3台已取消</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>连接已关闭, 备份中止: %1台已保存</source>
        <translation>连接已关闭, 备份中止: %1台已保存</translation>
    </message>
</context>
<context>
    <name>WindowHistory</name>
    <message>
        <location filename="../ui/windowhistory.cpp" line="+56"/>
        <source>修改暂时未能记入历史，文件可用后自动补记（%1条等待中）：%2</source>
        <translation>修改暂时未能记入历史，文件可用后自动补记（%1条等待中）：%2</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>等待中的修改已记入历史（%1条）</source>
        <translation>等待中的修改已记入历史（%1条）</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>历史服务器暂时不可用，修改已暂存在本地（%1，%2条等待中），服务器恢复后自动发送：%3</source>
        <translation>历史服务器暂时不可用，修改已暂存在本地（%1，%2条等待中），服务器恢复后自动发送：%3</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>写入已发送到设备，但修改记录未能保存：%1</source>
        <translation>写入已发送到设备，但修改记录未能保存：%1</translation>
    </message>
</context>
<context>
    <name>WindowRestore</name>
    <message>
        <location filename="../ui/windowrestore.cpp" line="+32"/>
        <source>正在读取设备%1的配置...</source>
        <translation>正在读取设备%1的配置...</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>读取设备配置失败, 未写入: %1</source>
        <translation>读取设备配置失败, 未写入: %1</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>恢复已取消, 未写入任何配置</source>
        <translation>恢复已取消, 未写入任何配置</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>正在确认设备%1的配置自预览后未被更改...</source>
        <translation>正在确认设备%1的配置自预览后未被更改...</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>设备%1的配置在预览后已被更改, 未写入任何配置; 请按新的预览再次确认</source>
        <translation>设备%1的配置在预览后已被更改, 未写入任何配置; 请按新的预览再次确认</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>正在写入 %1 ...</source>
        <translation>正在写入 %1 ...</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>恢复完成, 重启设备后新配置生效</source>
        <translation>恢复完成, 重启设备后新配置生效</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>恢复未全部成功, 请检查上面的配置块</source>
        <translation>恢复未全部成功, 请检查上面的配置块</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>已写入并校验一致</source>
        <translation>已写入并校验一致</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 写入 %2, 读回 %3</source>
        <translation>%1 写入 %2, 读回 %3</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>已写入, 但读回不一致: </source>
        <translation>已写入, 但读回不一致: </translation>
    </message>
    <message>
        <location line="+3"/>
        <source>失败: </source>
        <translation>失败: </translation>
    </message>
    <message>
        <location line="+28"/>
        <source>连接已关闭, 恢复中止</source>
        <translation>连接已关闭, 恢复中止</translation>
    </message>
</context>
</TS>
