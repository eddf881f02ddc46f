// SceneTextDock: owns the buffer's life: what counts as unsaved, when it is
// read again, what happens when the file changes outside, and the templates.
#include "app/scene_text_dock.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include <QLabel>
#include <QMenu>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/disk_change_bar.h"
#include "app/scene_highlighter.h"
#include "app/scene_text_editor.h"
#include "scene/object_picking.h"
#include "scene/record_templates.h"

namespace rt {

namespace {

// The records the Insert menu offers, in its order.
constexpr RecordKind INSERTABLE[] = {
    RecordKind::Sphere,     RecordKind::Box,     RecordKind::Ellipsoid,
    RecordKind::Octahedron, RecordKind::Polygon, RecordKind::Light,
    RecordKind::Camera,     RecordKind::Ambient, RecordKind::Air};

// The text as the editor holds it: one '\n' per line end; `crlf` when every line
// end of `bytes` is CR LF (and there is at least one).
QString editableText(const QByteArray& bytes, bool& crlf) {
    QString text = QString::fromUtf8(bytes);
    const qsizetype lineEnds = text.count(u'\n');
    crlf = lineEnds > 0 && text.count(QStringLiteral("\r\n")) == lineEnds &&
           text.count(u'\r') == lineEnds;
    if (crlf) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    return text;
}

std::vector<TextMark> marksOf(const SceneTextReading& reading) {
    std::vector<TextMark> marks;
    for (const LoadMessage& message : loadMessages(reading.report)) {
        if (message.line == 0) {
            continue;
        }
        marks.push_back(
            {message.line, message.column, QString::fromStdString(message.text),
             message.stoppedLoading ? TextMark::Kind::Problem : TextMark::Kind::Warning});
    }
    for (const LoadWarning& hint : reading.hints) {
        marks.push_back(
            {hint.line, hint.column, QString::fromStdString(hint.message), TextMark::Kind::Hint});
    }
    return marks;
}

QString megabytes(qint64 bytes) {
    return QString::number(static_cast<double>(bytes) / 1e6, 'f', 1);
}

} // namespace

SceneTextDock::SceneTextDock(QWidget* parent)
    : QDockWidget(tr("Scene Text"), parent), editor_(new SceneTextEditor),
      highlighter_(new SceneHighlighter(editor_->document())), diskChangeBar_(new DiskChangeBar),
      note_(new QLabel), insertButton_(new QToolButton),
      insertMenu_(new QMenu(tr("Insert"), this)) {
    setObjectName("sceneTextDock");
    editor_->setObjectName("sceneTextEditor");
    note_->setObjectName("sceneTextNote");
    note_->setWordWrap(true);
    note_->hide();
    diskChangeBar_->hide();

    for (const RecordKind kind : INSERTABLE) {
        insertMenu_->addAction(QString::fromUtf8(recordKindName(kind)), this,
                               [this, kind] { insertTemplate(kind); });
    }
    insertButton_->setText(tr("Insert"));
    insertButton_->setObjectName("insertRecord");
    insertButton_->setMenu(insertMenu_);
    insertButton_->setPopupMode(QToolButton::InstantPopup);
    auto* toolBar = new QToolBar;
    toolBar->addWidget(insertButton_);

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(note_);
    layout->addWidget(diskChangeBar_);
    layout->addWidget(editor_, 1);
    setWidget(content);
    setFocusProxy(editor_);

    // The editor's own context menu, with the templates at the end.
    editor_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor_, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        std::unique_ptr<QMenu> menu(editor_->createStandardContextMenu(at));
        menu->addSeparator();
        menu->addMenu(insertMenu_)->setEnabled(!readOnly_);
        menu->exec(editor_->viewport()->mapToGlobal(at));
    });

    colourShown_.setSingleShot(true);
    colourShown_.setInterval(0);
    connect(&colourShown_, &QTimer::timeout, this, &SceneTextDock::colourShownBlocks);
    connect(editor_, &QPlainTextEdit::updateRequest, &colourShown_, qOverload<>(&QTimer::start));
    pause_.setSingleShot(true);
    pause_.setInterval(PAUSE_MS);
    connect(&pause_, &QTimer::timeout, this, [this] { readBuffer(true); });
    // contentsChange, not contentsChanged: the latter also comes when the
    // highlighter colours blocks, which changes no character.
    connect(editor_->document(), &QTextDocument::contentsChange, this, [this] {
        ++edits_;
        textChanged();
    });
    connect(&reader_, &SceneTextReader::finished, this, &SceneTextDock::readingFinished);
    connect(editor_->document(), &QTextDocument::modificationChanged, this,
            &SceneTextDock::updateUnsaved);
    connect(editor_, &QPlainTextEdit::cursorPositionChanged, this, &SceneTextDock::cursorMoved);
    connect(diskChangeBar_, &DiskChangeBar::reloadChosen, this, &SceneTextDock::reloadFromDisk);
    connect(diskChangeBar_, &DiskChangeBar::keepChosen, this, &SceneTextDock::keepMine);
}

bool SceneTextDock::fitsEditing(const QByteArray& text) const {
    return text.size() <= READ_ONLY_BYTES;
}

void SceneTextDock::showSceneText(const QString& path, const QByteArray& text, bool fromModel) {
    pause_.stop();
    hideDiskChangeBar();
    path_ = path;
    fromModel_ = fromModel;
    diskDiffers_ = false;
    reading_.reset();
    if (selectedObject_) {
        selectedObject_.reset();
        emit objectRecordSelected(std::nullopt); // the record is gone with the text
    }
    readOnly_ = !fitsEditing(text);
    // Colouring a long text whole would stall the window for a second or more.
    if (text.size() <= COLOUR_ALL_BYTES) {
        highlighter_->colourAll();
    } else {
        highlighter_->colourOnly(0, -1); // the page on show, once the text is in
    }
    editor_->setMarks({});

    bool crlf = false;
    showing_ = true;
    editor_->setPlainText(editableText(text, crlf));
    editor_->setCrlfLineEnds(crlf);
    showing_ = false;
    QString note;
    if (readOnly_) {
        note = tr("Read-only: this scene is too large to edit here (%1 MB)")
                   .arg(megabytes(text.size()));
    } else if (bufferBytes() != text) {
        // Mixed line ends or bytes that are not UTF-8: editing would change them.
        readOnly_ = true;
        note = tr("Read-only: this scene's line ends or characters cannot be kept exactly here");
    } else if (fromModel) {
        note = tr("Imported from a model file: save it as a scene to keep it");
    }
    readOnlyText_ = readOnly_ ? text : QByteArray();
    editor_->setReadOnly(readOnly_);
    insertButton_->setEnabled(!readOnly_);
    setNote(note);
    editor_->moveCursor(QTextCursor::Start);
    colourShownBlocks();
    if (!readOnly_) {
        readBuffer(false);
    }
    updateUnsaved();
}

QByteArray SceneTextDock::text() const {
    if (readOnly_) {
        return readOnlyText_; // exactly the bytes shown, whatever the editor made of them
    }
    return bufferBytes();
}

QByteArray SceneTextDock::bufferBytes() const {
    return sceneTextBytes(editor_->document()->toRawText(), editor_->crlfLineEnds());
}

bool SceneTextDock::hasUnsavedEdits() const {
    return !readOnly_ && (editor_->document()->isModified() || diskDiffers_);
}

void SceneTextDock::updateUnsaved() {
    if (showing_) {
        return; // told once the new text is in
    }
    const bool unsaved = hasUnsavedEdits();
    if (unsaved != unsaved_) {
        unsaved_ = unsaved;
        emit unsavedEditsChanged(unsaved);
    }
}

void SceneTextDock::markSaved() {
    diskDiffers_ = false;
    hideDiskChangeBar(); // the buffer the user kept is now what the file holds
    editor_->document()->setModified(false);
    updateUnsaved();
}

void SceneTextDock::fileChangedOutside(const QByteArray& diskText) {
    if (diskText == text()) {
        markSaved();
        return;
    }
    if (readOnly_ || !fitsEditing(diskText)) {
        showSceneText(path_, diskText, fromModel_);
        return;
    }
    if (hasUnsavedEdits()) {
        pendingDiskText_ = diskText;
        diskChangeBar_->show();
        return;
    }
    replaceBufferUndoably(diskText);
    readBuffer(false);
}

void SceneTextDock::replaceBufferUndoably(const QByteArray& text) {
    pause_.stop();
    bool crlf = false;
    const QString editable = editableText(text, crlf);
    showing_ = true;
    QTextCursor cursor(editor_->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(editable);
    cursor.endEditBlock();
    editor_->setCrlfLineEnds(crlf);
    diskDiffers_ = false;
    editor_->document()->setModified(false);
    showing_ = false;
    updateUnsaved();
}

void SceneTextDock::reloadFromDisk() {
    const QByteArray diskText = pendingDiskText_;
    hideDiskChangeBar();
    replaceBufferUndoably(diskText);
    readBuffer(false);
    emit reloadedFromDisk();
}

void SceneTextDock::keepMine() {
    hideDiskChangeBar();
    diskDiffers_ = true; // even undone to the last saved text, it is not what the file holds
    updateUnsaved();
}

void SceneTextDock::hideDiskChangeBar() {
    diskChangeBar_->hide();
    pendingDiskText_.clear();
}

void SceneTextDock::setNote(const QString& note) {
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
}

QString SceneTextDock::note() const {
    return note_->text();
}

void SceneTextDock::textChanged() {
    if (showing_ || readOnly_) {
        return;
    }
    pause_.start(); // restarted by every keystroke: read once typing pauses
}

void SceneTextDock::readBufferNow() {
    pause_.stop();
    wantedTicket_ = ++tickets_;
    wantedEdits_ = edits_;
    showReading(
        readSnapshot(wantedTicket_, editor_->document()->toRawText(), editor_->crlfLineEnds()),
        true);
}

void SceneTextDock::readBuffer(bool announce) {
    pause_.stop();
    wantedTicket_ = ++tickets_;
    wantedEdits_ = edits_;
    wantedAnnounced_ = announce;
    reader_.read(wantedTicket_, editor_->document()->toRawText(), editor_->crlfLineEnds());
}

void SceneTextDock::readingFinished(const SceneTextResult& result) {
    // An older snapshot, or one the buffer has moved on from: its places and
    // scene would be wrong for the text on show.
    if (result.ticket != wantedTicket_ || edits_ != wantedEdits_ || readOnly_) {
        return;
    }
    showReading(result, wantedAnnounced_);
}

void SceneTextDock::showReading(SceneTextResult result, bool announce) {
    reading_ = result.reading;
    editor_->setOffsets(std::move(result.offsets));
    editor_->setReading(result.reading);
    editor_->setMarks(marksOf(*result.reading));
    cursorMoved(); // the records may have moved under the cursor
    emit readingShown();
    if (announce) {
        emit bufferRead(std::move(result.scene), std::move(result.reading));
    }
}

void SceneTextDock::cursorMoved() {
    if (selectingRecord_ || !reading_ || !editor_->offsetsCurrent()) {
        return;
    }
    const std::int64_t offset = editor_->byteOffsetOf(editor_->textCursor().position());
    const RecordPlace* record = recordAtOffset(reading_->report.records, offset);
    std::optional<std::size_t> object;
    if (record != nullptr && isObjectRecord(record->kind)) {
        object = record->index;
    }
    if (object != selectedObject_) {
        selectedObject_ = object;
        emit objectRecordSelected(object);
    }
}

void SceneTextDock::selectRecord(const RecordPlace& record) {
    int position = editor_->positionOfByteOffset(record.startOffset);
    if (position < 0) {
        position = BufferOffsets::positionOf(*editor_->document(), record.line, record.column);
    }
    if (position < 0) {
        return;
    }
    selectingRecord_ = true;
    QTextCursor cursor = editor_->textCursor();
    cursor.setPosition(position);
    editor_->setTextCursor(cursor);
    editor_->centerCursor();
    selectingRecord_ = false;
    if (isObjectRecord(record.kind)) {
        selectedObject_ = record.index;
    } else {
        selectedObject_.reset();
    }
}

void SceneTextDock::colourShownBlocks() {
    if (highlighter_->coloursAll()) {
        return; // every block is coloured as it changes
    }
    constexpr int MARGIN = 50; // blocks beyond the page, for short scrolls
    const int first = editor_->cursorForPosition(QPoint(0, 0)).blockNumber();
    const int last =
        editor_->cursorForPosition(QPoint(0, editor_->viewport()->height())).blockNumber();
    highlighter_->colourOnly(std::max(0, first - MARGIN), last + MARGIN);
}

void SceneTextDock::insertTemplate(RecordKind kind) {
    if (readOnly_) {
        return;
    }
    const QString record = QString::fromStdString(recordTemplate(kind, templateCamera_));
    QTextCursor cursor = editor_->textCursor();
    cursor.clearSelection();
    cursor.beginEditBlock();
    if (cursor.atBlockEnd() && !cursor.atBlockStart() && cursor.block().next().isValid()) {
        cursor.movePosition(QTextCursor::NextBlock); // after the line, not before its end
    } else if (!cursor.atBlockStart()) {
        cursor.insertText(QStringLiteral("\n"));
    }
    const int start = cursor.position();
    cursor.insertText(record);
    cursor.endEditBlock();
    cursor.setPosition(start);
    editor_->setTextCursor(cursor);
    editor_->setFocus();
}

} // namespace rt
