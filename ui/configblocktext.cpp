/*
 * Finds the words for a block by a linear search of a small table, and translates at each call, so
 * a text asked for after a language change comes in the new language.
 */
#include "configblocktext.h"

namespace {

const struct
{
    ConfigBlock block;
    const char *text;
} kBlockTexts[] = {{ConfigBlock::Uart, QT_TRANSLATE_NOOP("ConfigBlockText", "串口配置")},
                   {ConfigBlock::Can, QT_TRANSLATE_NOOP("ConfigBlockText", "CAN配置")},
                   {ConfigBlock::Ethernet, QT_TRANSLATE_NOOP("ConfigBlockText", "网口配置")},
                   {ConfigBlock::Mqtt, QT_TRANSLATE_NOOP("ConfigBlockText", "MQTT配置")}};

} // namespace

QString ConfigBlockText::of(ConfigBlock block)
{
    for (const auto &row : kBlockTexts) {
        if (row.block == block) {
            return tr(row.text);
        }
    }
    // A block without a row still gets a name, the untranslated one.
    return configBlockName(block);
}
