#pragma once
// A gauge showing the position of the current record in its dataset: "12/340" and a bar,
// pie or needle.
#include "platform/db/dataset.h"

#include <QColor>
#include <QWidget>

enum TGaugeKind { gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle };

class TDBPos : public QWidget, private TDataLink {
    Q_OBJECT
public:
    explicit TDBPos(QWidget* parent = nullptr);
    ~TDBPos() override;

    void SetDataSource(TDataSource* source) { TDataLink::SetDataSource(source); refresh(); }
    TDataSource* DataSource() const { return TDataLink::DataSource(); }

    TGaugeKind Kind = gkHorizontalBar;
    bool ShowText = true;
    bool SingleBorder = true;
    QColor ForeColor = Qt::black;
    QColor BackColor = Qt::white;
    int MinValue = 0;
    int MaxValue = 100;
    int Progress = 0;

    // (Progress - MinValue) * 100 / (MaxValue - MinValue); 0 for an empty range.
    int PercentDone() const;
    QString Text() const { return QString("%1/%2").arg(Progress).arg(MaxValue); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void ActiveChanged() override { refresh(); }
    void DataSetChanged() override { refresh(); }
    void DataSetScrolled(int) override { refresh(); }
    void RecordChanged(TField*) override { refresh(); }
};
