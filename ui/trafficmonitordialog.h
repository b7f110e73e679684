#pragma once

#include "comm/lib/modbus/packedtrafficframe.h"
#include "comm/lib/modbus/traffictap.h"

#include <QDialog>
#include <QTimer>

#include <deque>

class QLineEdit;
class QPushButton;
class QTableView;
class TrafficFilterModel;
class TrafficRowsModel;

// The traffic monitor: every frame the window's ports send and receive, as
// the transports report them (secrets already masked). Non-modal; it
// listens only while it is shown. Frames are collected as they come and
// put into the table in batches on a timer, at most kMostRowsPerBatch in one
// turn of the event loop, so a flood of answers never holds up the window;
// the table keeps the last TrafficRowsModel::kMaxFrames.
class TrafficMonitorDialog : public QDialog, public TrafficListener
{
    Q_OBJECT

public:
    static constexpr int kBatchIntervalMs = 100;
    static constexpr int kMostRowsPerBatch = 2000;

    explicit TrafficMonitorDialog(QWidget *parent);
    ~TrafficMonitorDialog() override;

    void frameSeen(const TrafficFrame &frame) override;

    TrafficRowsModel *rowsModel() const { return rows; }
    QTableView *table() const { return view; }
    // Writes the frames shown (the filter applied) in the format the file's
    // suffix names; false when the file cannot be written.
    bool saveTo(const QString &path) const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildLayout();
    void addPending();
    void clearRows();
    void applyFilter(const QString &text);
    void chooseSaveFile();

    TrafficRowsModel *rows = nullptr;
    TrafficFilterModel *filtered = nullptr;
    QTableView *view = nullptr;
    QPushButton *pauseButton = nullptr;
    QLineEdit *moduleFilter = nullptr;
    std::deque<PackedTrafficFrame> pending;
    QTimer batchTimer;
    bool listening = false;
};
