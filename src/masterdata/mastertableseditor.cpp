#include "masterdata/mastertableseditor.h"

#include "data/dataset.h"
#include "lists/columnlayout.h"
#include "lists/datasetrowsmodel.h"
#include "lists/listgrid.h"
#include "masterdata/entrydialog.h"
#include "masterdata/entryform.h"
#include "platform/guarded.h"
#include "platform/messagedialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShortcutEvent>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int ClientWidth = 369;
constexpr int ClientHeight = 244;
constexpr int ChoiceWidth = 237;
constexpr int GridWidth = 357;
constexpr int GridHeight = 177;
constexpr int ColumnWidth = 310;
constexpr int ButtonWidth = 100;
constexpr int DefaultTextSize = 255;

} // namespace

// The rows of the bound master dataset as one column of names, read from the dataset when drawn.
// Editing a cell writes the name into the dataset's edit buffer; storing the row is the
// dialog's business.
class MasterTableModel : public DatasetRowsModel {
public:
    explicit MasterTableModel(QObject* parent) : DatasetRowsModel(parent) {}

    void setSource(Dataset* dataset, const QString& field) {
        resetModel([&] {
            bind(dataset);
            m_fieldName = field;
            readFields();
        });
    }

    int field() const { return m_field; }
    // The characters the field holds.
    int fieldSize() const {
        if (!dataset() || m_field < 0)
            return DefaultTextSize;
        const int size = dataset()->fieldDef(m_field).size;
        return size > 0 ? size : DefaultTextSize;
    }

    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : 1;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        const Dataset* ds = dataset();
        if (!index.isValid() || !ds || m_field < 0 || index.row() >= ds->recordCount())
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return ds->text(index.row(), m_field);
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 0)
            return m_fieldName;
        if (orientation == Qt::Vertical && role == Qt::DisplayRole)
            return QString();
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (m_field >= 0)
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    // Only the current row is edited: the view's current row is the dataset's cursor.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        Dataset* ds = dataset();
        if (role != Qt::EditRole || !index.isValid() || !ds || m_field < 0 ||
            index.row() != ds->recNo())
            return false;
        const QString text = value.toString();
        return runGuarded([&] {
            if (ds->state() == Dataset::State::Browse) {
                // Opening a cell and leaving it unchanged is no change of the row.
                if (text == ds->text(index.row(), m_field))
                    return;
                // The one column shown is what another user's change could collide with.
                ds->editWatching({m_fieldName});
            }
            ds->field(m_field).setAsString(text);
        });
    }

protected:
    void readFields() override {
        const Dataset* ds = dataset();
        m_field = ds && ds->active() ? ds->fieldIndex(m_fieldName) : -1;
    }

private:
    QString m_fieldName;
    int m_field = -1;
};

namespace {

// The row marker left of the rows: a triangle on the current row, a text cursor while it is
// being edited, a star on a new row.
class RowMarker : public QHeaderView {
public:
    RowMarker(MasterTableModel* model, QWidget* parent)
        : QHeaderView(Qt::Vertical, parent), m_model(model) {}

protected:
    void paintSection(QPainter* p, const QRect& rect, int logicalIndex) const override {
        p->save();
        p->fillRect(rect, palette().button());
        p->setPen(palette().mid().color());
        p->drawLine(rect.topRight(), rect.bottomRight());
        p->drawLine(rect.bottomLeft(), rect.bottomRight());
        const Dataset* ds = m_model->dataset();
        if (ds && ds->active() && ds->recNo() == logicalIndex) {
            const QColor ink = palette().buttonText().color();
            const int h = qMin(rect.height() - 4, 9);
            const int cx = rect.left() + rect.width() / 2;
            const int cy = rect.top() + rect.height() / 2;
            p->setRenderHint(QPainter::Antialiasing);
            switch (ds->state()) {
            case Dataset::State::Edit:
                p->setPen(QPen(ink, 1.2));
                p->drawLine(QPointF(cx, cy - h / 2.0), QPointF(cx, cy + h / 2.0));
                p->drawLine(QPointF(cx - 2, cy - h / 2.0), QPointF(cx + 2, cy - h / 2.0));
                p->drawLine(QPointF(cx - 2, cy + h / 2.0), QPointF(cx + 2, cy + h / 2.0));
                break;
            case Dataset::State::Insert: {
                QFont font = p->font();
                font.setBold(true);
                p->setFont(font);
                p->setPen(ink);
                p->drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
                break;
            }
            default: {
                const int x = cx - h / 4 - 1;
                const int y = cy - h / 2;
                const QPolygon triangle(
                    {QPoint(x, y), QPoint(x + h / 2 + 1, y + h / 2), QPoint(x, y + h - 1)});
                p->setPen(Qt::NoPen);
                p->setBrush(ink);
                p->drawPolygon(triangle);
                break;
            }
            }
        }
        p->restore();
    }

private:
    MasterTableModel* m_model;
};

} // namespace

// The grid "Stammtabelle": one column of names with its title row and the row marker. Its
// current row and the dataset's cursor follow each other; keys go to the dialog first.
class MasterTableGrid : public QTableView {
public:
    MasterTableGrid(TForm11* form, MasterTableModel* model, QWidget* parent)
        : QTableView(parent), m_form(form), m_model(model) {
        setObjectName(QStringLiteral("Stammtabelle"));
        setModel(model);
        setItemDelegate(new Delegate(this));
        auto* marker = new RowMarker(model, this);
        setVerticalHeader(marker);
        marker->setFixedWidth(IndicatorColumnWidth);
        marker->setSectionResizeMode(QHeaderView::Fixed);
        marker->setDefaultSectionSize(fontMetrics().height() + 6);
        marker->setSectionsClickable(false);

        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                        QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
        setTabKeyNavigation(false);
        setWordWrap(false);
        setCornerButtonEnabled(false);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

        ListGrid::setUpTitleRow(horizontalHeader());
        horizontalHeader()->setDefaultSectionSize(ColumnWidth);

        connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& current) { currentRowChanged(current); });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { syncFromDataset(); });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { syncFromDataset(); });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { syncFromDataset(); });
    }

    void bind(Dataset* dataset) {
        if (m_dataset)
            disconnect(m_dataset, nullptr, this, nullptr);
        m_dataset = dataset;
        if (dataset) {
            connect(dataset, &Dataset::afterScroll, this, [this] { syncFromDataset(); });
            connect(dataset, &Dataset::stateChanged, this,
                    [this] { verticalHeader()->viewport()->update(); });
        }
        horizontalHeader()->resizeSection(0, ColumnWidth);
        syncFromDataset();
    }

    // A cell being edited gives its text to the row.
    void commitOpenEditor() {
        if (state() != QAbstractItemView::EditingState)
            return;
        if (QWidget* editor = indexWidget(currentIndex())) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
    // A cell being edited closes without giving its text.
    void revertOpenEditor() {
        if (state() != QAbstractItemView::EditingState)
            return;
        if (QWidget* editor = indexWidget(currentIndex()))
            closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }

    // The view's current row goes back to the dataset's cursor.
    void syncFromDataset() {
        if (m_syncing)
            return;
        QScopedValueRollback<bool> syncing(m_syncing, true);
        const int row = m_dataset && m_dataset->active() ? m_dataset->recNo() : -1;
        if (row < 0 || row >= m_model->rowCount()) {
            selectionModel()->clear();
        } else {
            const QModelIndex index = m_model->index(row, 0);
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
            scrollTo(index);
        }
        viewport()->update();
        verticalHeader()->viewport()->update();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (m_form->StammtabelleKeyDown(event)) {
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }

private:
    // The keys that act on the row reach the grid also from the cell being edited: the cell's
    // text goes to the row first (Esc drops it), then the grid handles the key as its own.
    class Delegate : public QStyledItemDelegate {
    public:
        explicit Delegate(MasterTableGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

        QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                              const QModelIndex&) const override {
            auto* editor = new QLineEdit(parent);
            editor->setFrame(false);
            editor->setMaxLength(m_grid->m_model->fieldSize());
            return editor;
        }

        void paint(QPainter* p, const QStyleOptionViewItem& option,
                   const QModelIndex& index) const override {
            const QRect r = option.rect;
            const bool selected = option.state & QStyle::State_Selected;
            p->save();
            p->setClipRect(r);
            const GridLook& look = ListGrid::applicationLook();
            if (selected) {
                look.paintSelected(p, r);
            } else {
                p->fillRect(r, option.palette.base());
            }
            const int margin = GridLook::textMargin(m_grid);
            const QRect textRect = r.adjusted(margin, 0, -margin, 0);
            p->setPen(selected ? look.selectedText : option.palette.text().color());
            p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                        option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight,
                                                      textRect.width()));
            p->restore();
        }

        bool eventFilter(QObject* object, QEvent* event) override {
            auto* editor = qobject_cast<QWidget*>(object);
            if (editor && event->type() == QEvent::KeyPress) {
                auto* key = static_cast<QKeyEvent*>(event);
                if (rowKey(key)) {
                    m_grid->keyFromEditor(editor, key);
                    return true;
                }
            }
            return QStyledItemDelegate::eventFilter(object, event);
        }

    private:
        static bool rowKey(const QKeyEvent* key) {
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Escape:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Insert:
                return true;
            case Qt::Key_Delete:
                return key->modifiers() & Qt::ControlModifier;
            default:
                return false;
            }
        }

        MasterTableGrid* m_grid;
    };

    void keyFromEditor(QWidget* editor, QKeyEvent* event) {
        if (event->key() == Qt::Key_Escape) {
            closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        } else {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
        keyPressEvent(&copy);
    }

    void currentRowChanged(const QModelIndex& current) {
        if (m_syncing || !m_dataset || !current.isValid() || m_model->changingRows())
            return;
        if (current.row() == m_dataset->recNo())
            return;
        m_syncing = true;
        const bool moved = m_form->moveToRow(current.row());
        m_syncing = false;
        if (!moved) {
            // The row left could not be stored: the grid stays on it, also once the click that
            // moved it is done.
            syncFromDataset();
            QMetaObject::invokeMethod(
                this, [this] { syncFromDataset(); }, Qt::QueuedConnection);
            return;
        }
        syncFromDataset();
    }

    TForm11* m_form;
    MasterTableModel* m_model;
    QPointer<Dataset> m_dataset;
    bool m_syncing = false;
};

const QVector<TForm11::Entry>& TForm11::entries() {
    static const QVector<Entry> list{
        {QStringLiteral("Auftraggeber"), &Tdm::Auftraggeber, QStringLiteral("Bezeichnung")},
        {QStringLiteral("Kategorien"), &Tdm::Kategorien, QStringLiteral("Bezeichnung")},
        {QStringLiteral("Mitarbeiter"), &Tdm::Verantw, QStringLiteral("Bezeichnung")},
        {QStringLiteral("Prioritäten"), &Tdm::Prioquery, QStringLiteral("Prio")},
        {QStringLiteral("Projektstatus"), &Tdm::Status, QStringLiteral("Bezeichnung")},
        {QStringLiteral("Projekttypen"), &Tdm::Typen, QStringLiteral("Bezeichnung")},
    };
    return list;
}

TForm11::TForm11(Tdm& dm, QWidget* mainWindow)
    // A title bar without minimise, maximise or close buttons where the window manager honours
    // the hints; the fixed size keeps it from being resized.
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_dm(dm),
      m_mainWindow(mainWindow) {
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("Stammtabellen bearbeiten"));
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(false);

    Label1 = new QLabel(QStringLiteral("Tabellenbezeichnung:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    AdvComboBox1 = new QComboBox(this);
    AdvComboBox1->setObjectName(QStringLiteral("AdvComboBox1"));
    for (const Entry& entry : entries())
        AdvComboBox1->addItem(entry.caption);
    AdvComboBox1->setCurrentIndex(-1);
    Label1->setBuddy(AdvComboBox1);

    m_model = new MasterTableModel(this);
    Stammtabelle = new MasterTableGrid(this, m_model, this);
    Stammtabelle->setMinimumSize(GridWidth, 80);

    Schliessen = new QPushButton(QStringLiteral("S&chließen"), this);
    Schliessen->setObjectName(QStringLiteral("Schliessen"));
    Schliessen->setFixedWidth(ButtonWidth);
    // Enter belongs to the grid, never to the button.
    Schliessen->setAutoDefault(false);
    Schliessen->setDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    top->addWidget(Label1);
    top->addStretch(1);
    top->addWidget(AdvComboBox1);
    layout->addLayout(top);
    // The drop-down list takes its design width where the font leaves the label room.
    const int room = ClientWidth - layout->contentsMargins().left() -
                     layout->contentsMargins().right() - top->spacing() -
                     Label1->sizeHint().width();
    AdvComboBox1->setFixedWidth(qMin(ChoiceWidth, room));
    layout->addWidget(Stammtabelle, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(Schliessen);
    layout->addLayout(bottom);
    // The grid takes its design height where the font leaves room for it.
    const int rest = ClientHeight - layout->contentsMargins().top() -
                     layout->contentsMargins().bottom() - 2 * layout->spacing() -
                     top->sizeHint().height() - bottom->sizeHint().height();
    Stammtabelle->setFixedHeight(qMax(80, qMin(GridHeight, rest)));
    setFixedSize(ClientWidth, ClientHeight);

    connect(AdvComboBox1, &QComboBox::currentIndexChanged, this,
            [this](int index) { runGuarded([&] { AdvComboBox1Change(index); }); });
    connect(Schliessen, &QPushButton::clicked, this,
            [this] { runGuarded([&] { SchliessenClick(); }); });
    Schliessen->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget* old, QWidget* now) { focusChanged(old, now); });
}

TForm11::~TForm11() {
    // Destroying the children moves the focus: this dialog must no longer hear of it then.
    disconnect(qApp, nullptr, this, nullptr);
    Schliessen->removeEventFilter(this);
}

void TForm11::showModal() {
    const bool place = !isVisible();
    const auto centre = [this] {
        QSize size = frameGeometry().size();
        const bool overMainWindow = m_mainWindow && m_mainWindow->isVisible();
        if (size == geometry().size() && overMainWindow) {
            // Not framed yet: the desktop frames it as it has framed the main window.
            const QRect outer = m_mainWindow->frameGeometry();
            const QRect inner = m_mainWindow->geometry();
            size += outer.size() - inner.size();
        }
        QRect frame(QPoint(), size);
        if (overMainWindow) {
            frame.moveCenter(m_mainWindow->frameGeometry().center());
        } else if (const QScreen* screen = QApplication::primaryScreen()) {
            frame.moveCenter(screen->availableGeometry().center());
        }
        move(frame.topLeft());
    };
    if (place)
        centre();
    show();
    // Once shown, the frame is known where the window system tells it at once.
    if (place)
        centre();
    raise();
    activateWindow();
    if (m_bound)
        Stammtabelle->setFocus(Qt::OtherFocusReason);
    else
        AdvComboBox1->setFocus(Qt::OtherFocusReason);
}

void TForm11::AdvComboBox1Change(int index) {
    if (index == m_boundEntry || index < 0 || index >= entries().size())
        return;
    // The change of the table left is stored; when it cannot be, that table stays.
    if (m_bound && !storePending()) {
        const QSignalBlocker blocker(AdvComboBox1);
        AdvComboBox1->setCurrentIndex(m_boundEntry);
        return;
    }
    const Entry& entry = entries().at(index);
    Dataset& dataset = m_dm.*(entry.dataset);
    // The master datasets are open from the first showing of the main window on; one that is
    // not is opened here, so that its table can be edited all the same.
    if (!dataset.active()) {
        try {
            dataset.open();
        } catch (...) {
            const QSignalBlocker blocker(AdvComboBox1);
            AdvComboBox1->setCurrentIndex(m_boundEntry);
            throw;
        }
    }
    m_bound = &dataset;
    m_boundEntry = index;
    m_model->setSource(&dataset, entry.field);
    Stammtabelle->bind(&dataset);
}

bool TForm11::StammtabelleKeyDown(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Stores the row; a row without a change, or a new one without a name, waits.
        if (m_bound && m_bound->active() && m_bound->state() != Dataset::State::Browse &&
            !newRowIsEmpty())
            storePending();
        return true;
    case Qt::Key_Escape:
        discardChange();
        return true;
    case Qt::Key_Insert:
        if (modifiers != Qt::NoModifier)
            return false;
        startNewRow();
        return true;
    case Qt::Key_Delete:
        if (modifiers != Qt::ControlModifier)
            return false;
        deleteCurrentRow();
        return true;
    case Qt::Key_Down:
        // Down past the last row starts a new one.
        if (modifiers != Qt::NoModifier || !m_bound || !m_bound->active() ||
            (m_bound->recordCount() > 0 && m_bound->recNo() < m_bound->recordCount() - 1))
            return false;
        startNewRow();
        return true;
    default:
        // Typing into a table without rows starts its first row with that key.
        if (m_bound && m_bound->active() && m_bound->recordCount() == 0 &&
            (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier && !event->text().isEmpty() &&
            event->text().at(0).isPrint())
            startNewRow();
        return false;
    }
}

void TForm11::SchliessenClick() {
    if (!storePending()) {
        Stammtabelle->setFocus(Qt::OtherFocusReason);
        return;
    }
    done(QDialog::Accepted);
    if (m_mainWindow) {
        m_mainWindow->raise();
        m_mainWindow->activateWindow();
    }
}

// Alt+C closes at once, without the button's click animation in between.
bool TForm11::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Schliessen && event->type() == QEvent::Shortcut &&
        !static_cast<QShortcutEvent*>(event)->isAmbiguous() && Schliessen->isEnabled()) {
        runGuarded([this] { SchliessenClick(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The window manager's close button, where there is one, closes as "S&chließen" does.
void TForm11::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (isVisible())
        runGuarded([this] { SchliessenClick(); });
}

void TForm11::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    restoreWhenMinimised(this, event);
}

// Esc belongs to the grid; the dialog closes only through "S&chließen".
void TForm11::reject() {}

// However the dialog goes, no row stays pending until the next opening, where a later click
// would store it unasked: "S&chließen" has ended it already, any other way ends it here.
void TForm11::hideEvent(QHideEvent* event) {
    if (!event->spontaneous() && m_bound && m_bound->active() && editingRow() && !storePending())
        discardChange();
    QDialog::hideEvent(event);
}

bool TForm11::moveToRow(int row) {
    if (!m_bound || !m_bound->active())
        return false;
    if (!storePending())
        return false;
    return runGuarded([&] { m_bound->moveTo(row); }) && m_bound->recNo() == row;
}

bool TForm11::storePending() {
    Stammtabelle->commitOpenEditor();
    Dataset* ds = m_bound;
    if (!ds || !ds->active())
        return true;
    if (!editingRow())
        return true;
    // A row without a name is no row: a new one is dropped, an erased name comes back.
    if (nameIsBlank()) {
        ds->cancel();
        return true;
    }
    // An error, or another user's change the user does not want to overwrite, leaves the row
    // in editing, as the user left it.
    bool stored = false;
    return runGuarded([&] { stored = EntryForm::postAskingOnConflict(*ds); }) && stored;
}

bool TForm11::editingRow() const {
    return m_bound &&
           (m_bound->state() == Dataset::State::Edit || m_bound->state() == Dataset::State::Insert);
}

bool TForm11::nameIsBlank() const {
    if (!m_bound || !editingRow() || m_model->field() < 0)
        return false;
    return m_bound->text(m_bound->recNo(), m_model->field()).trimmed().isEmpty();
}

bool TForm11::newRowIsEmpty() const {
    return m_bound && m_bound->state() == Dataset::State::Insert && nameIsBlank();
}

void TForm11::dropEmptyNewRow() {
    if (newRowIsEmpty())
        m_bound->cancel();
}

void TForm11::startNewRow() {
    if (!m_bound || !m_bound->active() || m_model->field() < 0)
        return;
    Stammtabelle->commitOpenEditor();
    // On a new row without a name the user already is where a new row starts.
    if (newRowIsEmpty())
        return;
    if (!storePending())
        return;
    runGuarded([this] { m_bound->append(); });
}

void TForm11::deleteCurrentRow() {
    Dataset* ds = m_bound;
    if (!ds || !ds->active() || ds->recordCount() == 0 || ds->recNo() < 0)
        return;
    Stammtabelle->commitOpenEditor();
    const bool newRow = ds->state() == Dataset::State::Insert;
    const int row = ds->recNo();
    if (MessageDialogs::instance().confirmation(QStringLiteral("Datensatz löschen?")) !=
        MessageDialogs::Answer::Ok)
        return;
    runGuarded([&] {
        // A new row is not stored yet: deleting it means dropping it. While the question was
        // open it may have been dropped already; then nothing else goes.
        if (newRow) {
            if (ds->state() == Dataset::State::Insert)
                ds->cancel();
            return;
        }
        if (ds->recNo() != row || ds->state() == Dataset::State::Insert)
            return;
        ds->deleteRecord();
    });
}

void TForm11::discardChange() {
    Stammtabelle->revertOpenEditor();
    if (m_bound && m_bound->active())
        m_bound->cancel();
}

// A new row left without a name goes when the focus leaves the grid.
void TForm11::focusChanged(QWidget* old, QWidget* now) {
    if (!isVisible() || !old || !now)
        return;
    const auto inGrid = [this](QWidget* widget) {
        return widget == Stammtabelle || Stammtabelle->isAncestorOf(widget);
    };
    if (inGrid(old) && !inGrid(now))
        dropEmptyNewRow();
}
