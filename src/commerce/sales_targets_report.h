#pragma once
// "Target indeplinit": the sales of a period against the annual and period targets, per
// warehouse (`TQRTargetForm`) or per agent (`TQRTargetAForm`) and group, with totals per
// warehouse or agent and overall; and their run procedures.
#include "commerce/sales_targets.h"
#include "platform/report/report.h"
#include "platform/report/report_data.h"

#include <QDate>
#include <QDateTime>

class QWidget;

class TQRTargetForm {
public:
    TQRTargetForm(const TTargetDimension& dim, const std::vector<TTargetAchievementRow>& rows, const QDate& from,
                  const QDate& to);
    virtual ~TQRTargetForm() = default;
    TQuickRep Rep;
    // Fields: Cheie, Nume, Cod_grupa, Grupa, Target, LTarget, IsMoney, ProcAn, ProcPer.
    TMemoryDataSource Rows;
};

class TQRTargetAForm : public TQRTargetForm {
public:
    TQRTargetAForm(const std::vector<TTargetAchievementRow>& rows, const QDate& from, const QDate& to)
        : TQRTargetForm(TTargetDimension::Agents(), rows, from, to)
    {
    }
};

// Asks the period (proposing and keeping the report choices' period), computes, runs the
// print settings dialog and previews or prints; True when the report got there. No target
// in the period: "Nu exista target pe perioada specificata!" and nothing printed.
bool RunTargetReport(QWidget* owner, QDateTime& from, QDateTime& to);
bool RunTargetAReport(QWidget* owner, QDateTime& from, QDateTime& to);
// Registers both under "TargetWarehouses" and "TargetAgents" for the report menu items.
void RegisterTargetReportRunners();
