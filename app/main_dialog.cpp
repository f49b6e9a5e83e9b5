/*
 * Builds the main window and joins the parts around it: file list, conversion queue, options,
 * preview and batch display. The constructor makes the controls, then the parts that use them,
 * then the menus, and only then places and connects them. Library messages are posted as events,
 * reach event(), and go through OnWindowMessage to the queue, the batch display and the preview.
 * An event filter on the whole application paints the client area, handles its mouse and stops
 * keys that would close the dialog. closeEvent asks first while a file is converting, then closes
 * the transcoder and saves the settings.
 */
#include "main_dialog.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <climits>

#include "about_dialog.h"
#include "control_ids.h"
#include "host_message_event.h"
#include "library_calls.h"
#include "menu_command.h"
#include "platform/profile.h"
#include "preview_surface.h"
#include "program_settings.h"
#include "skin/skin_button.h"
#include "skin/skin_combo_box.h"
#include "skin/skin_list_ctrl.h"
#include "skin/skin_progress.h"
#include "skin/skin_settings.h"
#include "skin/skin_slider_ctrl.h"
#include "skin/skin_state.h"
#include "skin/skin_static.h"
#include "skin/skin_toggle_button.h"
#include "skin/window_message.h"

namespace {

// 391 x 330 dialog units of an 8-point dialog font.
constexpr int kClientWidth = 586;
// With base units of 6 by 13 pixels, 391 * 6 / 4 = 586.5 and 330 * 13 / 8 = 536.25, both cut to
// whole pixels.
constexpr int kClientHeight = 536;

// The window's place among the choices that come back at the next start.
constexpr const char* kPlaceSection = "Last Choices";

}  // namespace

CMainDialog::CMainDialog(ProgramSettings& settings, LibraryCalls& library, QWidget* parent)
    : QDialog(parent),
      m_settings(settings),
      m_library(library),
      m_hostWindow(platform::RegisterHostWindow([this](const platform::HostMessage& message) {
        // postEvent may be called from any thread and takes ownership of the event, so the message
        // is handled later, in this window's own event loop.
        QCoreApplication::postEvent(this, new HostMessageEvent(message));
      })),
      m_queue(library, settings, m_hostWindow,
              [this](const QueueItem& item) { return m_options->JobParams(item); }) {
  setWindowTitle(kWindowTitle);
  // A window of its own for the window manager and the task bar, owned by
  // no other; the skin draws its frame, title bar and buttons, so the
  // manager draws none.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  // Closing only hides the window; the object lives until its owner destroys it.
  setAttribute(Qt::WA_DeleteOnClose, false);

  m_client = new QWidget(this);
  m_client->setFixedSize(kClientWidth, kClientHeight);
  // Mouse moves over the window's own surface take the hover look away
  // from the buttons and drag by the title strip.
  m_client->setMouseTracking(true);
  CreateControls();
  // Needs the controls, whose pointers it hands to the parts, and must come before CreateMenus,
  // which uses m_files. The queue's callback reads m_options when it is called, so the queue must
  // not ask for job parameters before this point.
  CreateParts();
  CreateMenus();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(m_menuBar);
  layout->addWidget(m_client);
  // The window keeps to the layout's size hint, the fixed client area plus the menu bar while that
  // is shown, and the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  PlaceControls();
  ConnectControls();
  // Installed on the application, as the filter must see the window handle's expose events and
  // keys pressed in child controls, not only this widget's own events.
  qApp->installEventFilter(this);

  ShowOutputFolder();
  ReloadSkin();
  ReadMenuBarSetting();
  ApplyWindowShape();
  // No button starts with the hover look.
  m_btnIdleFocus->setFocus();
}

CMainDialog::~CMainDialog() {
  // Taken off first, so the filter does not run for events sent while the window's members are
  // being destroyed.
  qApp->removeEventFilter(this);
  // No message reaches this window from here on; queued ones die with it.
  platform::UnregisterHostWindow(m_hostWindow);
  // Labels made after this window must not copy its background.
  if (CurrentSkin().background == &m_skin.background) CurrentSkin().background = nullptr;
}

void CMainDialog::CreateControls() {
  // Hands back the control with its own type, so the makers below can create, name and return it
  // in one expression. Each object name given here equals the member's name.
  const auto named = [](auto* control, const char* name) {
    control->setObjectName(QString::fromLatin1(name));
    return control;
  };
  const auto button = [this, named](const char* name, const char* text, const char* tip) {
    auto* b = named(new CSkinButton(QString::fromLatin1(text), m_client), name);
    // An empty tip leaves the button without a tooltip; only the focus button is made that way.
    if (*tip != '\0') b->SetToolTipText(QString::fromLatin1(tip));
    return b;
  };
  const auto toggle = [this, named](const char* name, const char* text, const char* tip) {
    auto* b = named(new CSkinToggleButton(QString::fromLatin1(text), m_client), name);
    b->SetToolTipText(QString::fromLatin1(tip));
    return b;
  };
  const auto label = [this, named](const char* name, const char* text) {
    return named(new CSkinStatic(QString::fromLatin1(text), m_client), name);
  };
  const auto combo = [this, named](const char* name) {
    return named(new CSkinComboBox(m_client), name);
  };
  m_btnAddItem = button("m_btnAddItem", "Add", "Add file(s)");
  m_btnDeleteItem = button("m_btnDeleteItem", "Delete", "Delete file(s)");
  m_btnTransItem = button("m_btnTransItem", "Transform", "Transcode");
  m_btnSetting = button("m_btnSetting", "Setting", "Set saved directory");
  m_btnAbout = button("m_btnAbout", "About", "About");
  m_btnMenuBar = button("m_btnMenuBar", "Menu", "Hide menu bar");
  m_btnMenuMin = button("m_btnMenuMin", "Min", "Minimize window");
  m_btnMenuMax = button("m_btnMenuMax", "Max", "Maximize window");
  m_btnMenuClose = button("m_btnMenuClose", "Close", "Close");
  m_btnSetAsStart = button("m_btnSetAsStart", "Start", "Set as start point");
  m_btnSetAsEnd = button("m_btnSetAsEnd", "End", "Set as end point");
  // Parks the keyboard focus: present, so it can hold the focus, but with
  // no size, so it is never seen and never clicked.
  m_btnIdleFocus = button("m_btnIdleFocus", "", "");
  m_btnIdleFocus->setFixedSize(0, 0);
  // Neither Tab nor a click can bring the focus here; the constructor does it with setFocus, which
  // works without a focus policy.
  m_btnIdleFocus->setFocusPolicy(Qt::NoFocus);
  m_btnFullImage = toggle("m_btnFullImage", "Full Image", "Full image");
  m_btnFullScreen = toggle("m_btnFullScreen", "Full Screen", "Full screen");
  m_btnAudioMono = toggle("m_btnAudioMono", "Mono", "Mono");
  m_btnAudioStereo = toggle("m_btnAudioStereo", "Stereo", "Stereo");
  m_cmbSize = combo("m_cmbSize");
  m_cmbQuality = combo("m_cmbQuality");
  m_cmbSampleRate = combo("m_cmbSampleRate");
  m_cmbGraphicRate = combo("m_cmbGraphicRate");
  m_cmbFrameRate = combo("m_cmbFrameRate");
  m_cmbRotate = combo("m_cmbRotate");
  m_listItems = named(new CSkinListCtrl(m_client), "m_listItems");
  m_Slider = named(new CSkinSliderCtrl(m_client), "m_Slider");
  m_StaticGroupBox = label("m_StaticGroupBox", "");
  m_StaticGroupBox->setFrameShape(QFrame::StyledPanel);
  m_StaticSize = label("m_StaticSize", "Size:");
  m_StaticQuality = label("m_StaticQuality", "Quality:");
  m_StaticSampleRate = label("m_StaticSampleRate", "Sample Rate:");
  m_StaticAudioChannel = label("m_StaticAudioChannel", "Audio:");
  m_StaticGraphicRate = label("m_StaticGraphicRate", "Graphic Rate:");
  m_StaticFrameRate = label("m_StaticFrameRate", "Frame Rate:");
  m_StaticRotate = label("m_StaticRotate", "Rotate:");
  m_StaticPlayGround = label("m_StaticPlayGround", "");
  m_StaticPlayGround->setAutoFillBackground(true);
  m_StaticPlayGround->setPalette(QPalette(Qt::black));
  m_StaticPlayGround->setFrameShape(QFrame::Panel);
  m_StaticPlayGround->setFrameShadow(QFrame::Sunken);
  m_StaticProgress = named(new CSkinProgress(m_client), "m_StaticProgress");
  m_previewSurface = new PreviewSurface(m_client);
}

void CMainDialog::CreateParts() {
  // Made without a parent: the unique_ptr is the sole owner, and a parent would be a second one.
  m_files = std::make_unique<FileList>(Items(), m_listItems);
  m_options = std::make_unique<ConversionOptions>(
      m_settings, OptionControls{m_cmbSize, m_cmbQuality, m_cmbSampleRate, m_cmbGraphicRate,
                                 m_cmbFrameRate, m_cmbRotate, m_btnFullImage, m_btnFullScreen,
                                 m_btnAudioMono, m_btnAudioStereo});
  // The preview gets parameters for a blank QueueItem, worked out anew at each call, so option
  // changes reach it while no listed row's values do.
  m_preview = std::make_unique<PreviewTrimming>(
      m_library, m_settings, m_hostWindow, m_queue,
      [this] { return m_options->JobParams(QueueItem{}); },
      PreviewControls{m_Slider, m_btnSetAsStart, m_btnSetAsEnd, m_StaticPlayGround,
                      m_previewSurface});
  m_batch = std::make_unique<BatchProgress>(m_queue, m_StaticProgress);
}

void CMainDialog::CreateMenus() {
  m_menuBar = new QMenuBar(this);
  const auto item = [this](QMenu* menu, const char* text, int id, auto slot) {
    return AddMenuCommand(menu, text, id, this, slot);
  };
  // The dialog holds the keyed commands too, so their keys work while the
  // menu bar is hidden.
  const auto keyed = [this](QAction* action, const QKeySequence& keys) {
    action->setShortcut(keys);
    addAction(action);
    return action;
  };
  QMenu* file = m_menuBar->addMenu(QStringLiteral("&File"));
  // Like item, but with the file list as receiver, so its slots are called without passing through
  // the window.
  const auto files = [this, file = file](const char* text, int id, auto slot) {
    return AddMenuCommand(file, text, id, m_files.get(), slot);
  };
  keyed(files("&Add", ids::kFileAdd, &FileList::OnAddFiles), QKeySequence::Open);
  files("Add &folder...", ids::kAddFolder, &FileList::OnAddFolder);
  item(file, "&Open QRF file...", ids::kOpenQrfFile, &CMainDialog::OnOpenQrfFile);
  file->addSeparator();
  m_actConvert = keyed(item(file, "&Convert", ids::kConvert, &CMainDialog::OnConvertStop),
                       QKeySequence(Qt::CTRL | Qt::Key_Return));
  // Shares its slot with Convert: the queue tells a start from a stop.
  m_actStop = item(file, "&Stop", ids::kStop, &CMainDialog::OnConvertStop);
  // Nothing is converting yet. From here on SetConvertLook switches the pair.
  m_actStop->setEnabled(false);
  file->addSeparator();
  item(file, "Save &Directory...", ids::kSaveDirectory, &CMainDialog::ChooseOutputFolder);
  file->addSeparator();
  // Not QKeySequence::Quit: some desktops give it no keys.
  keyed(item(file, "E&xit", ids::kExit, &CMainDialog::OnExit), QKeySequence(Qt::CTRL | Qt::Key_Q));

  QMenu* edit = m_menuBar->addMenu(QStringLiteral("&Edit"));
  // The lambdas below keep this plain pointer, so m_files must not be replaced once the menus
  // exist.
  FileList* list = m_files.get();
  item(edit, "&Check all", ids::kCheckAll, [list] { list->CheckRows(true, false); });
  item(edit, "&Uncheck all", ids::kUncheckAll, [list] { list->CheckRows(false, false); });
  edit->addSeparator();
  keyed(AddMenuCommand(edit, "Delete &selected", ids::kDeleteSelected, list,
                       &FileList::DeleteSelected),
        QKeySequence::Delete);
  AddMenuCommand(edit, "&Delete all", ids::kDeleteAll, list, &FileList::DeleteAll);

  m_menuTools = m_menuBar->addMenu(QStringLiteral("&Tools"));
  item(m_menuTools, "Save &Directory...", ids::kSaveDirectory, &CMainDialog::ChooseOutputFolder);
  item(m_menuTools, "Open output folder", ids::kOpenOutputFolder, &CMainDialog::OpenOutputFolder);
  // Kept in config.ini at once, as every job reads it.
  QAction* silent = item(m_menuTools, "Si&lent sound", ids::kSilentSound,
                         [this](bool on) { m_settings.SetSilentSound(on); });
  silent->setCheckable(true);
  silent->setChecked(m_settings.SilentSound());
  // The preview shows the picture as the next job makes it.
  QAction* crop = item(m_menuTools, "&Auto crop", ids::kAutoCrop, [this](bool on) {
    // Stored before the refresh, so the redrawn picture goes by the new choice.
    m_settings.SetAutoCrop(on);
    m_preview->Refresh();
  });
  crop->setCheckable(true);
  crop->setChecked(m_settings.AutoCrop());
  QAction* level = item(m_menuTools, "Level l&oudness", ids::kLevelLoudness,
                        [this](bool on) { m_settings.SetLevelLoudness(on); });
  level->setCheckable(true);
  level->setChecked(m_settings.LevelLoudness());
  QMenu* skins = m_menuTools->addMenu(QStringLiteral("&Skin"));
  // An action group is exclusive by default: ticking one skin clears the tick of the others.
  auto* skinGroup = new QActionGroup(skins);
  int index = 0;
  for (const auto& [text, id] : {std::pair{"Skin1", ids::kSkin1}, std::pair{"Skin2", ids::kSkin2},
                                 std::pair{"Skin3", ids::kSkin3}}) {
    // The id is copied into the lambda, as the loop variable is gone by the time the entry is
    // chosen.
    QAction* action = item(skins, text, id, [this, id = id] { OnSkinChosen(id); });
    action->setCheckable(true);
    action->setChecked(id == ids::kSkin1);
    skinGroup->addAction(action);
    // Kept in menu order, so index 0 is Skin1 and 2 is Skin3; a further skin needs room in the
    // array.
    m_actSkins[index++] = action;
  }

  QMenu* help = m_menuBar->addMenu(QStringLiteral("&Help"));
  item(help, "&About qrf_transcode...", ids::kAboutBox, &CMainDialog::ShowAbout);
}

void CMainDialog::PlaceControls() {
  // Left: the preview with its slider and trim buttons; right: the window
  // buttons, the options and the commands; below: the file list.
  m_StaticPlayGround->setGeometry(8, 8, 320, 240);
  // The frame's rectangle less 2 pixels on each side, 320 - 4 = 316 by 240 - 4 = 236, which leaves
  // the sunken border clear.
  m_preview->SetArea(QRect(10, 10, 316, 236));
  m_Slider->setGeometry(8, 254, 320, 30);
  m_btnSetAsStart->setGeometry(8, 290, 64, 26);
  m_btnSetAsEnd->setGeometry(76, 290, 64, 26);
  m_StaticProgress->setGeometry(148, 295, 180, 16);

  int x = 338;
  // Four buttons of 57 with gaps of 4 start at 338, 399, 460 and 521; the last ends at 578, level
  // with the group box's right edge.
  for (CSkinButton* b : {m_btnMenuBar, m_btnMenuMin, m_btnMenuMax, m_btnMenuClose}) {
    b->setGeometry(x, 6, 57, 22);
    x += 61;
  }
  m_StaticGroupBox->setGeometry(338, 32, 240, 246);
  // A row's shape follows from which pointers are null: without a second control the first takes
  // the full width, with one the two share it, and without a label the pair also takes the label's
  // place.
  const struct {
    CSkinStatic* label;
    QWidget* first;
    QWidget* second;
  } rows[] = {
      {m_StaticSize, m_cmbSize, nullptr},
      {m_StaticQuality, m_cmbQuality, nullptr},
      {m_StaticSampleRate, m_cmbSampleRate, nullptr},
      {m_StaticAudioChannel, m_btnAudioMono, m_btnAudioStereo},
      {m_StaticGraphicRate, m_cmbGraphicRate, nullptr},
      {m_StaticFrameRate, m_cmbFrameRate, nullptr},
      {m_StaticRotate, m_cmbRotate, nullptr},
      {nullptr, m_btnFullImage, m_btnFullScreen},
  };
  // Eight rows, 29 apart: the last starts at 40 + 7 * 29 = 243 and ends at 267, inside the group
  // box, which ends at 278. A ninth would end at 296 and stick out.
  int y = 40;
  for (const auto& row : rows) {
    if (row.label != nullptr) row.label->setGeometry(346, y, 92, 24);
    if (row.second == nullptr) {
      row.first->setGeometry(440, y, 130, 24);
    } else if (row.label != nullptr) {
      // Two halves of 63 and a gap of 4 fill the 130 pixels a combo box has, both ending at 570.
      row.first->setGeometry(440, y, 63, 24);
      row.second->setGeometry(507, y, 63, 24);
    } else {
      // From the label's left edge, 110 + 4 + 110 pixels end at 570 as well.
      row.first->setGeometry(346, y, 110, 24);
      row.second->setGeometry(460, y, 110, 24);
    }
    y += 29;
  }
  x = 338;
  for (CSkinButton* b : {m_btnAddItem, m_btnDeleteItem, m_btnTransItem}) {
    b->setGeometry(x, 284, 78, 26);
    x += 81;
  }
  m_btnSetting->setGeometry(338, 314, 78, 26);
  m_btnAbout->setGeometry(419, 314, 78, 26);
  // Fills what is left with a margin of 8: 570 wide and 182 high, ending at 346 + 182 = 528 of
  // 536.
  m_listItems->setGeometry(8, 346, kClientWidth - 16, kClientHeight - 354);
  // The surface and the black frame are siblings in the same place, so the surface must be raised
  // to lie on top.
  m_previewSurface->raise();
}

void CMainDialog::ConnectControls() {
  // The table holds only window slots without arguments; the file list's buttons are connected on
  // their own because their receiver differs.
  const std::pair<CSkinButton*, void (CMainDialog::*)()> buttons[] = {
      {m_btnTransItem, &CMainDialog::OnConvertStop},
      {m_btnSetting, &CMainDialog::ChooseOutputFolder},
      {m_btnAbout, &CMainDialog::ShowAbout},
      {m_btnMenuBar, &CMainDialog::OnMenuBar},
  };
  for (const auto& [b, slot] : buttons) connect(b, &QAbstractButton::clicked, this, slot);
  connect(m_btnAddItem, &QAbstractButton::clicked, m_files.get(), &FileList::OnAddFiles);
  connect(m_btnDeleteItem, &QAbstractButton::clicked, m_files.get(), &FileList::DeleteChecked);
  // Queued, as the window manager's own commands would be; Max does nothing.
  connect(m_btnMenuMin, &QAbstractButton::clicked, this, &QWidget::showMinimized,
          Qt::QueuedConnection);
  connect(m_btnMenuClose, &QAbstractButton::clicked, this, &QWidget::close, Qt::QueuedConnection);

  // The palette is read when the menu is asked for, not now, so a later change of the menu bar's
  // colours shows in it.
  connect(m_listItems, &CSkinListCtrl::MenuRequested, this,
          [this](const QPoint& position) { m_files->ShowMenu(position, m_menuBar->palette()); });
  connect(m_listItems, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) { OnRowDoubleClicked(index.row()); });
  // The list, options and preview do not know each other; these connections carry a shown row,
  // deleted rows and changed options to the preview.
  connect(m_listItems, &CSkinListCtrl::ItemShown, m_preview.get(), &PreviewTrimming::Show);
  connect(m_files.get(), &FileList::RowsDeleted, m_preview.get(), &PreviewTrimming::Forget);
  connect(m_files.get(), &FileList::Notice, m_batch.get(), &BatchProgress::ShowNote);
  connect(m_options.get(), &ConversionOptions::PictureChanged, m_preview.get(),
          &PreviewTrimming::Refresh);
  // A newly shown source resets the bar.
  connect(m_preview.get(), &PreviewTrimming::SourceShown, m_batch.get(), &BatchProgress::ResetBar);
  connect(m_batch.get(), &BatchProgress::TitleChanged, this, &CMainDialog::ShowBatchTitle);
  // The look follows the queue's signal rather than the click, so it also changes when a batch
  // ends by itself, and OnConvertStop need not know which way the click went.
  connect(&m_queue, &ConversionQueue::RunningChanged, this, &CMainDialog::SetConvertLook);
}

void CMainDialog::OnConvertStop() { m_queue.OnConvertStop(); }

void CMainDialog::SetConvertLook(bool converting) {
  m_btnTransItem->setText(converting ? QStringLiteral("Stop") : QStringLiteral("Transform"));
  m_btnTransItem->LoadBitmapSet(converting ? "CvtEnd" : "Convert");
  m_actConvert->setEnabled(!converting);
  m_actStop->setEnabled(converting);
}

void CMainDialog::ShowBatchTitle(const QString& text) {
  // An empty text brings back the plain title; "45%" would give the title followed by " - 45%".
  setWindowTitle(text.isEmpty() ? kWindowTitle : kWindowTitle + QStringLiteral(" - ") + text);
}

void CMainDialog::OnTranscodeProgress(std::uintptr_t percent, std::intptr_t bitmap) {
  // The queue goes first: it returns the percentage to show, and both the bar and the preview use
  // that instead of the raw value.
  const std::uint32_t shown = m_queue.OnTranscodeProgress(percent);
  m_batch->ShowFileProgress(shown);
  // The event has given the picture up, so it is no longer deleted with it; the handle passes to
  // the preview here.
  m_preview->ShowJobPicture(static_cast<QrfBitmap>(bitmap), shown);
}

void CMainDialog::OnSkinChosen(int commandId) {
  // Selected before ReloadSkin, which loads the choice. The posted message then has the menu bar
  // setting read and the window shaped again, once the current event is done.
  SelectSkin(commandId);
  ReloadSkin();
  PostWindowMessage(this, WM_SKIN_CHANGED);
}

void CMainDialog::OnMenuBar() {
  // A reference into the shared skin state, so the flip is what SaveSettings later writes to the
  // skin's ini file.
  bool& shown = CurrentSkin().showMenuBar;
  shown = !shown;
  ApplyWindowShape();
}

bool CMainDialog::event(QEvent* event) {
  // This type check is what permits the cast below: events of this type must be WindowMessageEvent
  // objects.
  if (event->type() == WindowMessageEvent::EventType()) {
    OnWindowMessage(static_cast<WindowMessageEvent&>(*event));
    return true;
  }
  return QDialog::event(event);
}

void CMainDialog::OnWindowMessage(WindowMessageEvent& message) {
  switch (message.message) {
    case WM_TRANSCODE_PROGRESS:
      // Taking the picture sets the event's lParam to 0, so its destructor does not delete what
      // the preview now holds.
      OnTranscodeProgress(message.wParam, TakeProgressBitmap(message));
      break;
    case WM_TRANSCODE_FAILED:
      // The queue is asked first; when it returns false the failure is not one it handles, and it
      // goes to the preview as a failed source.
      if (!m_queue.OnTranscodeFailed(message.wParam, message.lParam))
        m_preview->OnSourceFailed(message.wParam, message.lParam);
      break;
    case WM_TRANSCODE_SMOOTHED:
      m_queue.OnTranscodeSmoothed(message.wParam);
      break;
    case WM_SIZE:
      OnSize();
      break;
    case WM_SKIN_CHANGED:
      // Read before the window is shaped, because the new skin may want the menu bar shown or
      // hidden.
      ReadMenuBarSetting();
      ApplyWindowShape();
      break;
    default:
      break;
  }
}

bool CMainDialog::eventFilter(QObject* watched, QEvent* event) {
  // Placed once the window manager has taken the window: it places a
  // frameless window without telling Qt, which then opens menus and
  // questions at the screen's corner.
  if (m_placePending && event->type() == QEvent::Expose && windowHandle() != nullptr &&
      watched == windowHandle() && windowHandle()->isExposed()) {
    // Cleared so the move happens once for each ShowAtLastPlace; later exposes, as after a
    // restore, leave the window where the user put it.
    m_placePending = false;
    MoveToLastPlace();
  }
  if (watched == m_client) {
    switch (event->type()) {
      case QEvent::Paint:
        // True ends the event here. On false the client widget goes on to paint itself in the
        // ordinary way.
        if (PaintClient()) return true;
        break;
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
        // The event is not held back, so the client widget still receives it.
        OnClientMouse(static_cast<QMouseEvent&>(*event));
        break;
      default:
        break;
    }
  }
  // Neither Enter nor Escape may close the window, from wherever they come.
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // The filter also sees objects that are no widgets, such as the window handle; for those this
    // is null and the key passes.
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only widgets whose top-level window is this one lose these keys. Message boxes and other
    // dialogs are windows of their own, so Enter and Escape still answer them.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) &&
        widget != nullptr && widget->window() == this) {
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool CMainDialog::ConfirmClose() {
  if (!m_queue.IsConverting()) return true;
  // Only Yes lets the window close. No is the default button, so a hasty Enter keeps the job
  // running.
  return QMessageBox::question(
             this, kWindowTitle, QStringLiteral("A file is being converted. Stop it and close?"),
             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void CMainDialog::OnExit() {
  if (ConfirmClose()) done(QDialog::Rejected);
}

void CMainDialog::closeEvent(QCloseEvent* event) {
  if (!ConfirmClose()) {
    // An ignored close event leaves the window open, with nothing saved or stopped.
    event->ignore();
    return;
  }
  // Called whether or not a file is converting, and before the settings are written.
  m_library.CloseTranscoder();
  SaveSettings();
  QDialog::closeEvent(event);
}

void CMainDialog::changeEvent(QEvent* event) {
  // State changes also come on restoring, so isMinimized picks out the one that saves.
  if (event->type() == QEvent::WindowStateChange && isMinimized()) SaveSettings();
  QDialog::changeEvent(event);
}

void CMainDialog::SaveSettings() {
  // A skin installed where it cannot be written keeps its own choice; the
  // user's stands until the program ends.
  SaveShowMenuBar(CurrentSkin().iniPath, CurrentSkin().showMenuBar);
  SavePlace();
}

void CMainDialog::ShowAtLastPlace() {
  // Set before show(), as the first expose may arrive while it is still running, and the filter
  // acts only when the flag is set.
  m_placePending = true;
  show();
}

void CMainDialog::MoveToLastPlace() {
  const std::string& config = m_settings.ConfigPath();
  // INT_MIN stands for a missing entry. Zero or -1 would not do, since a screen left of or above
  // the main one has negative coordinates.
  const int left = platform::ReadProfileInt(config, kPlaceSection, "Window Left", INT_MIN);
  const int top = platform::ReadProfileInt(config, kPlaceSection, "Window Top", INT_MIN);
  QPoint place(left, top);
  // A place on no screen any more (a monitor gone), or none kept: the
  // middle of the screen.
  if (left == INT_MIN || top == INT_MIN || QGuiApplication::screenAt(place) == nullptr) {
    // Centre less half the window: on a free area of 1920 x 1080 at the origin, a window of 586 x
    // 536 goes to (959 - 292, 539 - 267) = (667, 272).
    place = screen()->availableGeometry().center() - rect().center();
  }
  // The window manager's answer to the move tells Qt where the window is.
  move(place);
}

void CMainDialog::SavePlace() {
  const std::string& config = m_settings.ConfigPath();
  // Section and key names must match those in MoveToLastPlace, or the place is never found again.
  platform::WriteProfileString(config, kPlaceSection, "Window Left", std::to_string(pos().x()));
  platform::WriteProfileString(config, kPlaceSection, "Window Top", std::to_string(pos().y()));
}

void CMainDialog::ChooseOutputFolder() {
  const QString chosen = QFileDialog::getExistingDirectory(
      this, QStringLiteral("Select a folder to save destination files"), m_settings.OutputFolder());
  // An empty answer means the dialog was cancelled, and the old folder stays.
  if (!chosen.isEmpty()) m_settings.SetOutputFolder(chosen);
  ShowOutputFolder();
}

void CMainDialog::ShowOutputFolder() {
  // Called at the start and after each folder dialog, since the tooltip holds a copy of the path
  // and does not follow the setting by itself.
  m_btnSetting->SetToolTipText(QStringLiteral("Set saved directory\nOutput folder: ") +
                               m_settings.OutputFolderPath());
}

void CMainDialog::OpenOutputFolder() {
  // A folder that is gone opens nothing; the tooltip still names it.
  QDesktopServices::openUrl(QUrl::fromLocalFile(m_settings.OutputFolderPath()));
}

void CMainDialog::ShowAbout() {
  CAboutDialog about(this);
  // Set before exec, which returns only when the box is closed.
  about.setPalette(m_menuBar->palette());
  about.exec();
}
