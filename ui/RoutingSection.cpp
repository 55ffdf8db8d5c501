// MIDI routing: the input and output port lists.
#include <rtmidi/RtMidi.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <string>

#include "AppWindow.h"
#include "MidiThread.h"
#include "Settings.h"

namespace {

// The library's number for the port the chosen entry names. The list is
// made once, while ports come and go: by now the entry's place in it may be
// another port's number in the library, or no port's. So the entry is looked
// up by name, and a name the library no longer lists is a failed open,
// exactly as a port the library refuses (some backends would accept any
// number and quietly connect to nothing).
unsigned SelectedPort(const wxComboBox* combo, RtMidi& midi) {
  const int selection = combo->GetSelection();
  if (selection != wxNOT_FOUND && selection < static_cast<int>(combo->GetCount())) {
    const std::string name = combo->GetString(selection).utf8_string();
    const unsigned count = midi.getPortCount();
    for (unsigned i = 0; i < count; ++i) {
      if (midi.getPortName(i) == name) return i;
    }
  }
  throw RtMidiError("No such port", RtMidiError::INVALID_PARAMETER);
}

}  // namespace

void AppWindow::BuildRouting(wxBoxSizer* mainSizer) {
  auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, "MIDI Routing");
  wxWindow* parent = box->GetStaticBox();
  // The lists keep clear of the group's frame; the labels stand beside them.
  const int border = wxSizerFlags::GetDefaultBorder();
  const int label = wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT;
  const int list = wxTOP | wxBOTTOM;

  box->Add(new wxStaticText(parent, wxID_ANY, "Input:"), 0, label, border);
  m_inputPort =
      new wxComboBox(parent, ID_INPUT_PORT, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                     nullptr, wxCB_DROPDOWN, wxDefaultValidator, "comboBox");
  box->Add(m_inputPort, 1, list, border);
  box->Add(10, 10, 0, 0, 0);
  FillPorts(m_inputPort, true, "InputPort");
  wxCommandEvent openInput;
  OnInputPort(openInput);

  box->Add(new wxStaticText(parent, wxID_ANY, "Output:"), 0, label, border);
  m_outputPort =
      new wxComboBox(parent, ID_OUTPUT_PORT, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                     nullptr, wxCB_DROPDOWN, wxDefaultValidator, "comboBox");
  box->Add(m_outputPort, 1, list | wxRIGHT, border);
  FillPorts(m_outputPort, false, "OutputPort");
  wxCommandEvent openOutput;
  OnOutputPort(openOutput);

  mainSizer->Add(box, 0, wxALIGN_CENTER_HORIZONTAL, 0);
}

// Lists the library's ports and selects the stored one (ignoring case),
// or else the first.
void AppWindow::FillPorts(wxComboBox* combo, bool input, const wxString& key) {
  RtMidi& midi = input ? static_cast<RtMidi&>(*m_thread->MidiIn())
                       : static_cast<RtMidi&>(*m_thread->MidiOut());
  const unsigned count = midi.getPortCount();
  for (unsigned i = 0; i < count; ++i) combo->Append(wxString::FromUTF8(midi.getPortName(i)));

  int selection = 0;
  wxString stored;
  if (m_config->Read(key, &stored)) {
    for (unsigned i = 0; i < combo->GetCount(); ++i) {
      if (combo->GetString(i).IsSameAs(stored, false)) {
        selection = static_cast<int>(i);
        break;
      }
    }
  }
  if (combo->GetCount() > 0) combo->SetSelection(selection);
}

void AppWindow::OnInputPort(wxCommandEvent&) {
  if (!m_thread) return;
  try {
    RtMidiIn& in = *m_thread->MidiIn();
    in.closePort();
    m_status[SLOT_INPUT_PORT].clear();
    in.openPort(SelectedPort(m_inputPort, in), "RtMidi Input");
    m_config->Write("InputPort", m_inputPort->GetValue());
  } catch (const RtMidiError&) {
    m_status[SLOT_INPUT_PORT] = "Error: Unable to open input port";
  }
  UpdateStatus();
}

void AppWindow::OnOutputPort(wxCommandEvent&) {
  if (!m_thread) return;
  try {
    // Under the engine's send lock: a port change never overlaps a send.
    m_thread->WithMidiOut([this](RtMidiOut& out) {
      out.closePort();
      out.openPort(SelectedPort(m_outputPort, out), "RtMidi Output");
    });
    m_status[SLOT_OUTPUT_PORT].clear();
    m_config->Write("OutputPort", m_outputPort->GetValue());
  } catch (const RtMidiError&) {
    m_status[SLOT_OUTPUT_PORT] = "Error: Unable to open output port.";
  }
  UpdateStatus();
}
