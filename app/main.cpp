/*
 * Answers help, version and argument mistakes before wxWidgets starts up.
 */
#include "FretlaneApp.h"

wxIMPLEMENT_APP_NO_MAIN(FretlaneApp);

int main(int argc, char** argv) {
  const int status = FretlaneApp::HandleCommandLine(argc, argv);
  if (status >= 0) return status;
  return wxEntry(argc, argv);
}
