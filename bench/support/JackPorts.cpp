/*
 * Connects JACK ports through a short-lived client and counts xruns through one kept open for the
 * counter's lifetime; neither starts a server.
 */
#include "JackPorts.h"

#include <cerrno>

bool ConnectJackPorts(const std::string& from, const std::string& to) {
  jack_status_t status;
  jack_client_t* client = jack_client_open("bench-patchbay", JackNoStartServer, &status);
  if (client == nullptr) return false;
  const int rc = jack_connect(client, from.c_str(), to.c_str());
  jack_client_close(client);
  // EEXIST means the ports were connected already, which counts as success.
  return rc == 0 || rc == EEXIST;
}

XrunCounter::XrunCounter() {
  m_client = jack_client_open("bench-xruns", JackNoStartServer, nullptr);
  if (m_client == nullptr) return;
  // Set before activation, because JACK refuses callback changes on an active client.
  jack_set_xrun_callback(m_client, &XrunCounter::OnXrun, this);
  if (jack_activate(m_client) != 0) {
    jack_client_close(m_client);
    m_client = nullptr;
  }
}

XrunCounter::~XrunCounter() {
  if (m_client) jack_client_close(m_client);
}

int XrunCounter::OnXrun(void* self) {
  ++static_cast<XrunCounter*>(self)->m_count;
  return 0;
}
