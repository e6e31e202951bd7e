// The program's entry point (linked with -municode); the application object does the rest.
#include "dialog/framework/app.h"

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, PWSTR, int) {
  return AfxWinMain(hInstance);
}
