/*
 * Lays the whole preview out once, in the constructor, from a plan it does not keep; a changed
 * plan needs a new dialog. The dialog writes nothing itself: its two buttons only end it as
 * accepted or rejected, and acting on that is left to the caller. In the plan's differences the
 * left side is the file and the right side the module, the reverse of the table's columns.
 */
#include "restorepreviewdialog.h"

#include "configblocktext.h"
#include "facttext.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const int kPreferredWidth = 640;
const int kPreferredHeight = 420;
// Wide enough for every column of usual values; longer texts scroll.
const int kWidestTable = 1000;
} // namespace

RestorePreviewDialog::RestorePreviewDialog(const RestorePlan &plan, const QString &filePath, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("RestorePreviewDialog"));
    setWindowTitle(tr("从文件恢复配置"));
    auto *layout = new QVBoxLayout(this);
    // Made for every preview but hidden, so that its place at the top is already held when
    // noteModuleChangedSincePreview() shows it.
    moduleChangedNote =
        new QLabel(tr("设备的配置在上次预览后已被更改 (可能是其他程序写入了设备), 没有写入任何内容。"
                      "下面是按设备现在的配置重新列出的更改, 请再次确认。"),
                   this);
    moduleChangedNote->setObjectName(QStringLiteral("labModuleChanged"));
    moduleChangedNote->setWordWrap(true);
    // Above a summary that looks like the first one: it must not be missed.
    QFont noteFont = moduleChangedNote->font();
    noteFont.setBold(true);
    moduleChangedNote->setFont(noteFont);
    moduleChangedNote->hide();
    layout->addWidget(moduleChangedNote);
    auto *summary = new QLabel(summaryText(plan, filePath), this);
    summary->setObjectName(QStringLiteral("labSummary"));
    summary->setWordWrap(true);
    layout->addWidget(summary);
    // Goes by the differences alone, so a plan that cannot be applied still shows what it would
    // have changed.
    if (!plan.differences.isEmpty()) {
        layout->addWidget(changesTable(plan));
    }
    layout->addWidget(listLabel("labNotes", tr("注意:"), identityNotes(plan)));
    layout->addWidget(listLabel("labProblems", tr("问题:"), problemLines(plan)));

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *write = buttons->addButton(tr("写入"), QDialogButtonBox::AcceptRole);
    write->setObjectName(QStringLiteral("btnWrite"));
    // The button goes by changedBlocks, while the summary and the table go by differences.
    write->setEnabled(plan.canApply() && !plan.changedBlocks.isEmpty());
    QPushButton *cancel = buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // With cancel as the default button, pressing Enter without first moving to the write button
    // writes nothing.
    cancel->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(kPreferredWidth, kPreferredHeight);
}

void RestorePreviewDialog::noteModuleChangedSincePreview()
{
    moduleChangedNote->show();
}

// The plan's identity notes, in the window's language.
QStringList RestorePreviewDialog::identityNotes(const RestorePlan &plan) const
{
    QStringList notes;
    // documentDevice is the identity read from the file; wanted.device is the target's, which is
    // why the summary takes the module's uid from there too. Both notes can appear together.
    if (plan.fromAnotherModule()) {
        notes << tr("文件描述的是设备%1, 将写入设备%2: 设备标识不会写入")
                     .arg(plan.documentDevice.uid, plan.wanted.device.uid);
    }
    if (plan.fromAnotherModel()) {
        notes << tr("文件描述的是%1型号的设备, 目标设备的型号是%2")
                     .arg(plan.documentDevice.model, plan.wanted.device.model);
    }
    return notes;
}

QString RestorePreviewDialog::summaryText(const RestorePlan &plan, const QString &filePath) const
{
    const QString file = QDir::toNativeSeparators(QFileInfo(filePath).fileName());
    const QString module = plan.wanted.device.uid;
    // Asked first, so a plan with problems is never reported as merely having nothing to write.
    if (!plan.canApply()) {
        // One arg() call puts both names in at once, so a "%2" inside the file name is not taken
        // for a placeholder.
        return tr("文件 %1 不能写入设备 %2, 原因见下方, 不会写入任何内容。").arg(file, module);
    }
    if (plan.differences.isEmpty()) {
        return tr("设备 %1 的配置与文件 %2 相同, 无需写入。").arg(module, file);
    }
    // Counts fields, not blocks: two changed fields of one block make 2, the same as the table's
    // rows.
    return tr("将文件 %1 写入设备 %2 会更改以下%3项:").arg(file, module).arg(plan.differences.size());
}

// Old on the left as the module holds it, new on the right as the file wants it.
QTableWidget *RestorePreviewDialog::changesTable(const RestorePlan &plan)
{
    auto *table = new QTableWidget(plan.differences.size(), 4, this);
    table->setObjectName(QStringLiteral("tabChanges"));
    table->setHorizontalHeaderLabels({tr("配置块"), tr("字段"), tr("当前值"), tr("新值")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    int row = 0;
    for (const ConfigDiff::Difference &difference : plan.differences) {
        // A difference may come without a field; its field cell is then empty and its values are
        // shown as not secret.
        const QString field = difference.field ? difference.field->key() : QString();
        const bool secret = difference.field && difference.field->isSecret();
        // The order has to match the header labels above. The current value of a secret is masked
        // here, its new value in newValueText(); both are needed to keep it off the screen.
        const QStringList texts = {ConfigBlockText::of(difference.block), field,
                                   secret ? tr("(保密)") : difference.rightText(), newValueText(difference)};
        for (int column = 0; column < texts.size(); ++column) {
            table->setItem(row, column, new QTableWidgetItem(texts.at(column)));
        }
        ++row;
    }
    // Only after the rows are filled, since the widths are measured from the cells and the minimum
    // width below is built on them.
    table->resizeColumnsToContents();
    // Columns, both frame edges and room for a vertical scroll bar: 600 + 2 * 1 + 17 would ask for
    // 619, while anything above 1000 is held at 1000 and scrolls sideways.
    const int contentWidth = table->horizontalHeader()->length() + 2 * table->frameWidth() +
                             table->verticalScrollBar()->sizeHint().width();
    table->setMinimumWidth(qMin(contentWidth, kWidestTable));
    return table;
}

// A secret is never shown: a row of it only says that it changes.
QString RestorePreviewDialog::newValueText(const ConfigDiff::Difference &difference)
{
    if (difference.field && difference.field->isSecret()) {
        return tr("已更改");
    }
    return difference.leftText();
}

QLabel *RestorePreviewDialog::listLabel(const char *objectName, const QString &heading,
                                        const QStringList &lines)
{
    auto *label = new QLabel(heading + QLatin1Char('\n') + lines.join(QLatin1Char('\n')), this);
    label->setObjectName(QLatin1String(objectName));
    label->setWordWrap(true);
    // An empty list hides its heading as well. The label already has the dialog as parent here;
    // without one, making it visible would open it as a window of its own.
    label->setVisible(!lines.isEmpty());
    return label;
}

QStringList RestorePreviewDialog::problemLines(const RestorePlan &plan)
{
    QStringList lines;
    for (const ConfigProblem &problem : plan.problems) {
        // Any severity other than Error is worded as a warning. The lines keep the plan's order.
        const QString severity = problem.severity == ConfigProblem::Severity::Error ? tr("错误") : tr("警告");
        lines << severity + QStringLiteral(": ") + FactText::problem(problem);
    }
    return lines;
}
