#pragma once
// The report items of the main menu hand the last report choices (kept by the main
// window) to the report run procedures, so that a choice confirmed for one report is
// proposed again for the next. Each handler passes the fields its report asks for; most by reference
// (the report stores the user's new choice back), some by value.
#include "frame/code_selection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

// The choices proposed again from one report to the next.
struct TReportChoiceState {
    QDateTime FromDate, ToDate, Date;
    TCodeSelection Warehouses, Agents, Groups, ArticleCodes, ArticleNames;
    QString RecordCardArticles;
};

// What one report run receives. A null pointer: the report does not take that choice.
struct TReportChoices {
    QDateTime* FromDate = nullptr;
    QDateTime* ToDate = nullptr;
    QDateTime* Date = nullptr;
    TCodeSelection* Warehouses = nullptr;
    TCodeSelection* Agents = nullptr;
    TCodeSelection* Groups = nullptr;       // the article pick: groups, codes and names in step
    TCodeSelection* ArticleCodes = nullptr;
    TCodeSelection* ArticleNames = nullptr;
    QString* RecordCardArticles = nullptr;
    TCodeSelection* OwnList = nullptr;      // a selection of the handler's own, empty at every call
    bool InvoicesOnly = false;    // sales by agent: invoices and fiscal receipts only
};

// A report run procedure: true when the report reached preview or print.
using TReportRunner = std::function<bool(QWidget* owner, TReportChoices& choices)>;

enum TChoiceField : unsigned {
    cfFrom = 1, cfTo = 2, cfDate = 4, cfWarehouses = 8, cfAgents = 16, cfGroups = 32,
    cfArticleCodes = 64, cfArticleNames = 128, cfRecordCard = 256, cfOwnList = 512,
};

struct TReportHandlerDef {
    const char* handler;  // the menu handler's name
    const char* runner;   // the run procedure it calls
    unsigned fields;      // the choices passed
    bool byValue;         // the choices are copies: the report's changes are not kept
    bool invoicesOnly;
    bool asksInterval;    // asks the period itself before running
};
const std::vector<TReportHandlerDef>& ReportHandlers();

// Report areas register their run procedures by name.
void RegisterReportRunner(const QString& runner, TReportRunner run);
TReportRunner FindReportRunner(const QString& runner);
// The names run procedures are registered under.
QStringList RegisteredReportRunners();

// Wires a handler name to code (the main window's SetHandler).
using THandlerSetter = std::function<void(const QString& handlerName, std::function<void()> handler)>;

// Wires every report item to its run procedure, which gets `owner` as its window and the
// choices in `choices`; an item whose report is not there yet does nothing.
void WireReportHandlers(const THandlerSetter& setHandler, QWidget* owner, TReportChoiceState& choices);
