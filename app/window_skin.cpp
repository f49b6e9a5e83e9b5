// The window's own skin: its painted surface, its shape while the menu bar
// is hidden, dragging by the title strip, and the file list's place.
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "main_dialog.h"
#include "skin/skin_button.h"
#include "skin/skin_list_ctrl.h"
#include "skin/skin_settings.h"
#include "skin/skin_state.h"

namespace {

// The file list's top edge when the skin has side bars.
constexpr int kFileListTop = 56;

}  // namespace

void CMainDialog::ReadMenuBarSetting() {
  Skin& skin = CurrentSkin();
  skin.showMenuBar = ReadShowMenuBar(skin.iniPath);
}

void CMainDialog::ApplyWindowShape() {
  const Skin& skin = CurrentSkin();
  m_btnMenuBar->SetToolTipText(skin.showMenuBar ? QStringLiteral("Hide menu bar")
                                                : QStringLiteral("Show menu bar"));
  m_menuBar->setVisible(skin.showMenuBar);
  if (skin.showMenuBar) {
    clearMask();
    return;
  }
  // Without an 8-bit outline the window keeps the shape it has.
  if (const std::optional<QRegion> shape = WindowShape(m_skin.outline, skin.transparent))
    setMask(*shape);
}

void CMainDialog::ApplyMenuColours() {
  // The skin's menu colours where it has them, the list's highlight, and
  // the platform's look for the rest.
  QPalette colours = QApplication::palette(m_menuBar);
  const std::optional<QColor> back = SkinColour("menubk.bmp");
  if (back) {
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base}) {
      colours.setColor(role, *back);
    }
  }
  if (const std::optional<QColor> text = SkinColour("menufr.bmp")) {
    const QColor grayed = Halfway(colours.color(QPalette::Window), *text);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
      colours.setColor(QPalette::Active, role, *text);
      colours.setColor(QPalette::Inactive, role, *text);
      colours.setColor(QPalette::Disabled, role, grayed);
    }
  }
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
    colours.setColor(role, m_listItems->palette().color(role));
  }
  m_menuBar->setPalette(colours);
  for (QMenu* menu : m_menuBar->findChildren<QMenu*>()) menu->setPalette(colours);
}

void CMainDialog::OnSize() {
  update();
  if (!m_skin.leftBar.IsNull() && !m_skin.rightBar.IsNull()) {
    const int bar = m_skin.leftBar.GetWidth();
    m_listItems->setGeometry(bar + 2, kFileListTop, m_client->width() - 2 * bar - 3,
                             m_listItems->height());
  }
  m_client->update();
  m_preview->Draw();
}

bool CMainDialog::PaintClient() {
  QPainter painter(m_client);
  // Where the skin's rounded corners leave the client uncovered, as the
  // menu bar above it.
  painter.fillRect(m_client->rect(), m_menuBar->palette().color(QPalette::Window));
  return PaintWindowSkin(painter, m_client->size(), m_skin, CurrentSkin().transparent);
}

void CMainDialog::OnClientMouse(QMouseEvent& event) {
  const bool inStrip = TitleStrip(m_client->width(), m_skin).contains(event.position().toPoint());
  if (event.type() == QEvent::MouseButtonPress && event.button() != Qt::LeftButton) {
    if (inStrip && event.button() == Qt::RightButton)
      m_menuTools->popup(event.globalPosition().toPoint());
    return;
  }
  if (inStrip) {
    m_client->setCursor(Qt::SizeAllCursor);
    // On the press only: the window manager takes the drag and its
    // release, so a move seen later with the button still marked down is
    // no drag and must not start another.
    if (event.type() == QEvent::MouseButtonPress && windowHandle() != nullptr) {
      windowHandle()->startSystemMove();
      return;
    }
  } else {
    m_client->unsetCursor();
  }
  // Over the window's own surface no button keeps the hover look.
  m_btnIdleFocus->setFocus(Qt::MouseFocusReason);
}
