/*
 * Shows one check at a time: picking a row in the left list refills the error table, and a double
 * click on an error reveals its packet and signals which one it was. Each refill reads the stream
 * table's keys and runs the check afresh, keeping no rows from the last one. The element index
 * travels inside the table cells, which links a shown row back to the store.
 */
#include "analyser/shell/report_dlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "analyser/model/element_store.h"
#include "analyser/shell/control_id.h"
#include "analyser/shell/stream_table.h"

namespace {

// Least column widths in pixels, per check; a header wider in the font in
// use widens its column.
const std::vector<int> kCounterWidths = {60, 90, 60, 90, 80};
const std::vector<int> kStartWidths = {100, 180, 100};
const std::vector<int> kPcrWidths = {60, 90, 60, 170};

// The PCR check leaves the switch and shares the final return, so every path yields a list.
const std::vector<int>& WidthsOf(ReportCheck check) {
  switch (check) {
    case ReportCheck::kCounters: return kCounterWidths;
    case ReportCheck::kStartIndicators: return kStartWidths;
    case ReportCheck::kDeltaPcr: break;
  }
  return kPcrWidths;
}

}  // namespace

CReportDlg::CReportDlg(CElementStore* store, CAnalysisSession::StreamKind kind, const StreamTable* table,
                       FileBytes bytes, QWidget* parent)
    : QDialog(parent),
      store_(store),
      transport_(kind == CAnalysisSession::kStreamTransport),
      table_(table),
      bytes_(std::move(bytes)) {
  setObjectName(QStringLiteral("id_150"));
  setWindowTitle(QStringLiteral("Report"));

  auto* analyzers = new QGroupBox(QStringLiteral(" Analyzers "), this);
  checks_ = Named(new QListWidget(analyzers), 1022);
  const QString suffix = transport_ ? QString() : QStringLiteral(" (Not TS)");
  // The row number is later cast straight to ReportCheck, so these names must stay in the order of
  // the enum's values.
  for (const char* name : {"Transport counters", "Start idicators", "Delta PCR"})
    checks_->addItem(QString::fromUtf8(name) + suffix);
  checks_->setFixedWidth(180);
  auto* left = new QVBoxLayout(analyzers);
  left->addWidget(checks_);

  auto* errorsGroup = new QGroupBox(QStringLiteral(" Errors "), this);
  errors_ = Named(new QTableWidget(errorsGroup), 1021);
  errors_->setSelectionBehavior(QAbstractItemView::SelectRows);
  errors_->setSelectionMode(QAbstractItemView::SingleSelection);
  errors_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  errors_->setShowGrid(true);
  errors_->verticalHeader()->setVisible(false);
  // Rows as tall as a line of text (the style's default is far taller).
  errors_->verticalHeader()->setMinimumSectionSize(1);
  errors_->verticalHeader()->setDefaultSectionSize(errors_->fontMetrics().height() + 4);
  errors_->horizontalHeader()->setSectionsMovable(true);
  auto* right = new QVBoxLayout(errorsGroup);
  right->addWidget(errors_);

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(analyzers);
  layout->addWidget(errorsGroup, 1);
  resize(720, 360);

  connect(checks_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) ShowCheck(static_cast<ReportCheck>(row));
  });
  connect(errors_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { OnRowDoubleClicked(row); });
  // Selected only after the connections are made: the change from no row to row 0 calls ShowCheck,
  // which fills the table for the first time.
  checks_->setCurrentRow(0);
}

void CReportDlg::ShowCheck(ReportCheck check) {
  const std::vector<std::string> columns = ReportColumns(check);
  const std::vector<int>& widths = WidthsOf(check);
  // clear() drops the cells and the header texts but keeps the table's dimensions, so the old rows
  // are removed separately.
  errors_->clear();
  errors_->setRowCount(0);
  errors_->setColumnCount(static_cast<int>(columns.size()));
  QStringList headers;
  for (const std::string& c : columns) headers << QString::fromStdString(c);
  errors_->setHorizontalHeaderLabels(headers);
  QHeaderView* header = errors_->horizontalHeader();
  for (size_t c = 0; c < widths.size(); ++c) {
    const int column = static_cast<int>(c);
    // The labels must be set by now, because the size hint measures them. A least width of 60 with
    // a hint of 75 gives 75.
    errors_->setColumnWidth(column, std::max(widths[c], header->sectionSizeHint(column)));
  }
  // Without a store or a stream table the headers still stand, over an empty list.
  if (!store_ || !table_) return;

  const std::vector<uint16_t> pids = table_->Keys();
  const std::vector<ReportRow> rows = ReportRows(check, *store_, transport_, pids, bytes_);
  errors_->setRowCount(static_cast<int>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].cells.size(); ++c) {
      auto* cell = new QTableWidgetItem(QString::fromStdString(rows[r].cells[c]));
      // Every cell of the row carries the index, so the text of a cell need not be parsed to find
      // its element.
      cell->setData(Qt::UserRole, static_cast<qint64>(rows[r].element));
      errors_->setItem(static_cast<int>(r), static_cast<int>(c), cell);
    }
  }
}

void CReportDlg::OnRowDoubleClicked(int row) {
  // Column 0 is the logical column; dragging the headers changes only the visual order, so this
  // cell is found wherever it is shown.
  const QTableWidgetItem* cell = errors_->item(row, 0);
  if (!cell || !store_) return;
  element_ = cell->data(Qt::UserRole).toLongLong();
  // Made visible before the signal goes out, so that a receiver called directly finds the element
  // already shown in the store.
  store_->SetVisible(element_, true);
  emit reportElementChosen(element_);
}
