<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="zh_CN">
<context>
    <name>ConfDevUI</name>
    <message>
        <location filename="../ui/confdevui.cpp" line="7"/>
        <source>通信配置工具 V3.51</source>
        <translation>Communication Configuration Tool V3.51</translation>
    </message>
</context>
</TS>
