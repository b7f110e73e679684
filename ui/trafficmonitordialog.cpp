/*
 * Carries traffic frames from the tap to a table the user can pause, clear, filter and save.
 * frameSeen() packs a frame into pending and starts the timer, whose ticks let addPending() move
 * batches into the rows model. The view sits directly on that model, or on the filter proxy while
 * a filter text is set, so a row number in the view has to be mapped before it is used on the
 * rows. Showing the dialog registers it with the tap, hiding it takes it off.
 */
#include "trafficmonitordialog.h"

#include "prj/session/trafficfile.h"
#include "trafficfiltermodel.h"
#include "trafficrowsmodel.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

TrafficMonitorDialog::TrafficMonitorDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("trafficMonitorDialog"));
    setWindowTitle(tr("通信监视"));
    setModal(false);
    rows = new TrafficRowsModel(this);
    filtered = new TrafficFilterModel(this);
    filtered->setSourceModel(rows);
    buildLayout();
    batchTimer.setInterval(kBatchIntervalMs);
    connect(&batchTimer, &QTimer::timeout, this, &TrafficMonitorDialog::addPending);
    resize(1200, 500);
}

TrafficMonitorDialog::~TrafficMonitorDialog()
{
    // A dialog destroyed while still shown is taken off the tap here: once this destructor has
    // run, a hide event no longer reaches hideEvent() of this class.
    if (listening) {
        TrafficTap::removeListener(this);
    }
}

void TrafficMonitorDialog::buildLayout()
{
    pauseButton = new QPushButton(tr("暂停"), this);
    pauseButton->setObjectName(QStringLiteral("btnTrafficPause"));
    pauseButton->setCheckable(true);
    auto *clearButton = new QPushButton(tr("清空"), this);
    clearButton->setObjectName(QStringLiteral("btnTrafficClear"));
    auto *saveButton = new QPushButton(tr("保存..."), this);
    saveButton->setObjectName(QStringLiteral("btnTrafficSave"));
    moduleFilter = new QLineEdit(this);
    moduleFilter->setObjectName(QStringLiteral("ltxTrafficFilter"));
    moduleFilter->setPlaceholderText(tr("模块 UID、地址或端口"));
    moduleFilter->setClearButtonEnabled(true);

    auto *tools = new QHBoxLayout;
    tools->addWidget(pauseButton);
    tools->addWidget(clearButton);
    tools->addWidget(new QLabel(tr("筛选："), this));
    tools->addWidget(moduleFilter, 1);
    tools->addWidget(saveButton);

    view = new QTableView(this);
    view->setObjectName(QStringLiteral("tabVTraffic"));
    view->setModel(rows);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->horizontalHeader()->setStretchLastSection(true);
    // Room for a datagram's endpoints and a pair's summary; the bytes take the rest.
    const int digit = view->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    view->horizontalHeader()->resizeSection(TrafficRowsModel::TimeColumn, 14 * digit);
    view->horizontalHeader()->resizeSection(TrafficRowsModel::DirectionColumn, 10 * digit);
    view->horizontalHeader()->resizeSection(TrafficRowsModel::ChannelColumn, 44 * digit);
    view->horizontalHeader()->resizeSection(TrafficRowsModel::SummaryColumn, 84 * digit);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(view);

    connect(clearButton, &QPushButton::clicked, this, &TrafficMonitorDialog::clearRows);
    connect(saveButton, &QPushButton::clicked, this, &TrafficMonitorDialog::chooseSaveFile);
    connect(moduleFilter, &QLineEdit::textChanged, this, &TrafficMonitorDialog::applyFilter);
}

void TrafficMonitorDialog::frameSeen(const TrafficFrame &frame)
{
    // Frames seen during a pause are dropped, not kept for later; those already in pending still
    // reach the table.
    if (pauseButton->isChecked()) {
        return;
    }
    // More than the table keeps would only be dropped again.
    if (pending.size() >= static_cast<size_t>(TrafficRowsModel::kMaxFrames)) {
        pending.pop_front();
    }
    pending.emplace_back(frame);
    // A running timer is left alone, as restarting it at each frame would put the batch off for as
    // long as frames keep coming. The interval is given anew because clearRows() during a backlog
    // can leave it at 0.
    if (!batchTimer.isActive()) {
        batchTimer.start(kBatchIntervalMs);
    }
}

void TrafficMonitorDialog::addPending()
{
    // After the last batch one tick finds nothing and stops the timer, so an idle monitor costs no
    // wake-ups.
    if (pending.empty()) {
        batchTimer.stop();
        return;
    }
    // With 5000 frames waiting, three calls move 2000, 2000 and 1000; the first two leave the
    // interval at 0 and the third sets it back to 100 ms.
    const int count = static_cast<int>(qMin(pending.size(), static_cast<size_t>(kMostRowsPerBatch)));
    QVector<PackedTrafficFrame> batch;
    batch.reserve(count);
    for (int k = 0; k < count; ++k) {
        batch.append(std::move(pending.front()));
        pending.pop_front();
    }
    // Follows the newest frames unless the user has scrolled back to read.
    const QScrollBar *scrollBar = view->verticalScrollBar();
    // Read before the append, since new rows can raise the maximum and the old value would no
    // longer look like the bottom.
    const bool atBottom = scrollBar->value() == scrollBar->maximum();
    rows->append(batch);
    if (atBottom) {
        view->scrollToBottom();
    }
    // A backlog goes in at the next turn of the event loop, after what else
    // waits there.
    batchTimer.setInterval(pending.empty() ? kBatchIntervalMs : 0);
}

void TrafficMonitorDialog::clearRows()
{
    // Waiting frames go too, or the next tick would put them into the table just emptied.
    pending.clear();
    rows->clear();
}

// Without a filter the table shows the rows themselves: the proxy would
// map every batch again for nothing.
void TrafficMonitorDialog::applyFilter(const QString &text)
{
    filtered->setModuleText(text.trimmed());
    QAbstractItemModel *shown = text.trimmed().isEmpty() ? static_cast<QAbstractItemModel *>(rows) : filtered;
    if (view->model() != shown) {
        view->setModel(shown);
    }
}

void TrafficMonitorDialog::chooseSaveFile()
{
    auto *dialog = new QFileDialog(this, tr("保存通信记录"), QString(),
                                   tr("文本文件 (*.txt);;CSV 文件 (*.csv);;pcapng 抓包文件 (*.pcapng)"));
    dialog->setObjectName(QStringLiteral("trafficSaveDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString &filter) {
        // From a filter ending in (*.csv), mid() leaves csv) and chopped(1) takes the bracket off;
        // saveTo() later picks the format from the path's suffix.
        const int open = filter.indexOf(QLatin1String("*."));
        dialog->setDefaultSuffix(filter.mid(open + 2).chopped(1));
    });
    // filterSelected comes when the user picks a filter, so the first one needs its suffix set
    // here.
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        if (!saveTo(path)) {
            QMessageBox::warning(this, tr("错误"), tr("无法写入文件 %1").arg(path));
        }
    });
    dialog->open();
}

bool TrafficMonitorDialog::saveTo(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const TrafficFile::Format format = TrafficFile::formatOf(path);
    file.write(TrafficFile::header(format));
    const QAbstractItemModel *shown = view->model();
    for (int row = 0; row < shown->rowCount(); ++row) {
        // A filtered row 0 may be source row 57, and frameAt() counts in source rows.
        const int source = shown == filtered ? filtered->mapToSource(filtered->index(row, 0)).row() : row;
        file.write(TrafficFile::record(rows->frameAt(source), format));
    }
    return file.error() == QFileDevice::NoError;
}

void TrafficMonitorDialog::showEvent(QShowEvent *event)
{
    // Show events also come when a minimised window is restored, and the flag keeps the dialog
    // from being registered twice.
    if (!listening) {
        TrafficTap::addListener(this);
        listening = true;
    }
    QDialog::showEvent(event);
}

void TrafficMonitorDialog::hideEvent(QHideEvent *event)
{
    if (listening) {
        TrafficTap::removeListener(this);
        listening = false;
    }
    // Moves up to one batch of what still waits; the timer goes on with the rest while the dialog
    // is hidden.
    addPending();
    QDialog::hideEvent(event);
}
