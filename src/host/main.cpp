/*
 * Entry point: runs one CarvostApp under the framework's application loop.
 */
#include <windows.h>

#include "host/carvost_app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  CarvostApp app;
  return fw::RunApplication(app, instance);
}
