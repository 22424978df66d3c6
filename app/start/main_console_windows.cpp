// vormflip.com: the console's way into vormflip.exe (app/win32/consolelauncher.h).
#include "app/win32/consolelauncher.h"

int main() { return vormflip::RunConsoleLauncher(); }
