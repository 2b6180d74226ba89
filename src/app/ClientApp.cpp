#include "app/ClientApp.h"

CClientApp theApp;
