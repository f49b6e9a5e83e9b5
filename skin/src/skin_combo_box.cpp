/*
 * Draws a combo box and its drop-down list from skin bitmaps. DrawItem serves both places: the
 * delegate calls it for rows of the open list, paintEvent for the current item in the closed
 * control. Mouse events set the pressed and hover flags, DrawStateNow turns them into one state,
 * and DrawState picks the frame and arrow button for it. Without a normal frame bitmap the
 * platform's own combo box is painted underneath instead.
 */
#include "skin/skin_combo_box.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "skin/skin_drawing.h"
#include "skin/skin_state.h"
#include "skin/system_metrics.h"

namespace {

// One state holds at a time: the values are compared for equality, not combined as bits.
constexpr int kStateNormal = 1;
constexpr int kStateFocused = 2;
constexpr int kStatePressed = 4;
constexpr int kStateDisabled = 8;
// Room between an item's left edge and its text.
constexpr int kTextInset = 3;

// Draws the drop-down list's items as the selection field is drawn.
class SkinItemDelegate : public QStyledItemDelegate {
 public:
  // The combo box is also the delegate's parent, so the delegate is deleted with it and the plain
  // pointer does not outlive its target.
  explicit SkinItemDelegate(CSkinComboBox* combo) : QStyledItemDelegate(combo), m_combo(combo) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    m_combo->DrawItem(*painter, option.rect, index.row(),
                      option.state.testFlag(QStyle::State_Selected));
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {m_combo->width(), option.fontMetrics.height() + 4};
  }

 private:
  CSkinComboBox* m_combo;
};

}  // namespace

CSkinComboBox::CSkinComboBox(QWidget* parent) : QComboBox(parent) {
  setItemDelegate(new SkinItemDelegate(this));
  setAttribute(Qt::WA_NoSystemBackground);
}

void CSkinComboBox::LoadFrameBitmaps(const char* normal, const char* disabled,
                                     const char* focused) {
  m_imgFrameN.Reload(normal);
  m_imgFrameD.Reload(disabled);
  m_imgFrameF.Reload(focused);
  // The frame sets the width alone; the height stays as it was.
  if (!m_imgFrameN.IsNull()) resize(m_imgFrameN.GetWidth(), height());
  update();
}

void CSkinComboBox::LoadItemBitmaps(const char* backNormal, const char* backSelected,
                                    const char* backDisabled, const char* textNormal,
                                    const char* textSelected, const char* textDisabled) {
  m_imgBackN.Reload(backNormal);
  m_imgBackF.Reload(backSelected);
  m_imgBackD.Reload(backDisabled);
  m_imgTextN.Reload(textNormal);
  m_imgTextF.Reload(textSelected);
  m_imgTextD.Reload(textDisabled);
  // The list's own surface, where item backgrounds do not reach.
  QPalette colours = view()->palette();
  if (!m_imgBackN.IsNull()) colours.setColor(QPalette::Base, ColourOf(m_imgBackN.GetPixel(1, 1)));
  view()->setPalette(colours);
  update();
}

void CSkinComboBox::LoadButtonBitmaps(const char* normal, const char* pressed, const char* focused,
                                      const char* disabled) {
  m_imgBtnN.Reload(normal);
  m_imgBtnP.Reload(pressed);
  m_imgBtnF.Reload(focused);
  m_imgBtnD.Reload(disabled);
  update();
}

void CSkinComboBox::DrawItem(QPainter& painter, const QRect& rect, int index, bool selected) const {
  // An empty combo box has current index -1 and ends here, leaving the field blank.
  if (index < 0 || index >= count()) return;
  const CSkinImage* back = &m_imgBackN;
  const CSkinImage* text = &m_imgTextN;
  QPalette::ColorRole fill = QPalette::Base;
  QPalette::ColorRole ink = QPalette::Text;
  if (selected) {
    back = &m_imgBackF;
    text = &m_imgTextF;
    fill = QPalette::Highlight;
    ink = QPalette::HighlightedText;
  } else if (!isEnabled()) {
    back = &m_imgBackD;
    text = &m_imgTextD;
  }
  QColor textColour = palette().color(ink);
  if (back->IsNull()) {
    painter.fillRect(rect, palette().color(fill));
  } else {
    // The skin's text colour is used only on the skin's background. When that is missing, both
    // colours come from the palette, so they still suit each other.
    if (!text->IsNull()) textColour = ColourOf(text->GetPixel(1, 1));
    painter.save();
    // The background is drawn at its natural size and could otherwise spill over neighbouring
    // rows.
    painter.setClipRect(rect);
    DrawOpaque(painter, NaturalRect(rect.topLeft(), *back), *back);
    painter.restore();
  }
  painter.save();
  painter.setPen(textColour);
  painter.setFont(font());
  painter.drawText(rect.adjusted(kTextInset, 0, 0, 0),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, itemText(index));
  if (selected) {
    painter.setPen(QPen(textColour, 1, Qt::DotLine));
    // A one-pixel outline reaches one pixel past its rectangle's right and bottom, so the
    // rectangle is shrunk to keep the dots inside the item.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
  }
  painter.restore();
}

int CSkinComboBox::DrawStateNow() const {
  if (!isEnabled()) return kStateDisabled;
  if (m_nPressed == 1) return kStatePressed;
  // The focused look follows the mouse here, not the keyboard focus.
  return m_bHover ? kStateFocused : kStateNormal;
}

QRect CSkinComboBox::ButtonRect() const {
  const QRect inner = rect().adjusted(1, 1, -1, -1);
  const int right = inner.left() + inner.width();
  // In a control 120 wide with a thumb of 17, inner spans x 1 to 118 and right is 119, so the
  // button covers x 101 to 118.
  return QRect(QPoint(right - HorizontalThumbWidth(this) - 1, inner.top()), inner.bottomRight());
}

QRect CSkinComboBox::FieldRect() const {
  const int height = fontMetrics().height() + 4;
  const int top = (this->height() - height) / 2;
  // With the button starting at x 101 the field is 97 wide, x 3 to 99, which leaves one column
  // free before the button.
  return {3, top, ButtonRect().left() - 4, height};
}

void CSkinComboBox::DrawState(QPainter& painter, int state) const {
  const CSkinImage& frame = state == kStateNormal     ? m_imgFrameN
                            : state == kStateDisabled ? m_imgFrameD
                                                      : m_imgFrameF;
  // Pressed shares the focused frame. The frame goes over the item already painted, whose text
  // shows through the key-coloured pixels.
  DrawTransparent(painter, NaturalRect({0, 0}, frame), frame, CurrentSkin().transparent);
  const CSkinImage& button = state == kStateNormal    ? m_imgBtnN
                             : state == kStateFocused ? m_imgBtnF
                             : state == kStatePressed ? m_imgBtnP
                                                      : m_imgBtnD;
  DrawOpaque(painter, NaturalRect(ButtonRect().topLeft(), button), button);
}

void CSkinComboBox::paintEvent(QPaintEvent* event) {
  if (m_imgFrameN.IsNull()) QComboBox::paintEvent(event);
  // Created after the base call, because the base paints with a painter of its own and a widget
  // takes one active painter at a time.
  QPainter painter(this);
  if (!m_imgFrameN.IsNull()) DrawItem(painter, FieldRect(), currentIndex(), hasFocus());
  DrawState(painter, DrawStateNow());
}

void CSkinComboBox::mousePressEvent(QMouseEvent* event) {
  m_nPressed = 1;
  // Shows the pressed button at once, before the base handler gets to open the list.
  repaint();
  QComboBox::mousePressEvent(event);
}

void CSkinComboBox::mouseReleaseEvent(QMouseEvent* event) {
  m_nPressed = 0;
  repaint();
  QComboBox::mouseReleaseEvent(event);
}

void CSkinComboBox::hidePopup() {
  // The release that ends a press may land on the list instead.
  m_nPressed = 0;
  QComboBox::hidePopup();
  update();
}

void CSkinComboBox::enterEvent(QEnterEvent* event) {
  // Focus makes paintEvent draw the field with its selected colours, so hovering highlights the
  // text as well as the frame.
  setFocus(Qt::MouseFocusReason);
  m_bHover = true;
  update();
  QComboBox::enterEvent(event);
}

void CSkinComboBox::leaveEvent(QEvent* event) {
  m_bHover = false;
  update();
  QComboBox::leaveEvent(event);
}
