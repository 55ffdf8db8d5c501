#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

#include <cstdint>
#include <map>
#include <utility>

// A label's colours and font as the desktop's theme gives them, and the
// background of the group a label stands in. The toolkit makes a label to
// ask its theme each time, which is far too slow for every paint: these
// are asked once, and again when the desktop's colours change.
const wxVisualAttributes& LabelAttributes();
void ForgetLabelAttributes();

// A text that changes often, as a label shows it, in room fixed when it is
// made: room for `widest` on each of `lines` lines. A new text or colour is
// only drawn again; it never makes the window lay itself out. Takes no keys.
class PaintedText : public wxWindow {
 public:
  PaintedText(wxWindow* parent, wxWindowID id, const wxString& widest, int lines,
              const wxString& name);

  // The text, drawn from the top left, a line at each "\n".
  void SetLabel(const wxString& text) override;
  wxString GetLabel() const override { return m_text; }
  // The tooltip, handed to the toolkit only while the pointer is over the
  // text: setting one makes the toolkit look where the pointer is.
  void SetTip(const wxString& tip);
  wxString Tip() const { return m_tip; }
  // The text's colour; none for a label's own.
  void SetColour(const wxColour& colour);
  wxColour Colour() const { return m_colour; }

  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }
  // The colours of a label.
  wxVisualAttributes GetDefaultAttributes() const override { return LabelAttributes(); }

 protected:
  wxSize DoGetBestClientSize() const override { return m_room; }

 private:
  void OnPaint(wxPaintEvent& event);

  // Each text drawn once in its colour at the screen's scale, and then only
  // copied: a few note names and words come again and again. Forgotten
  // when there are many.
  const wxBitmap& Image(const wxColour& colour);

  wxString m_text;
  std::map<std::pair<wxString, std::uint32_t>, wxBitmap> m_images;
  wxString m_tip;
  bool m_pointerOver = false;
  wxColour m_colour;
  wxColour m_background;  // the parent's
  wxFont m_font;
  wxSize m_room;
  int m_line = 0;  // a line's height
};
