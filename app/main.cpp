#include "FretlaneApp.h"

wxIMPLEMENT_APP(FretlaneApp);
