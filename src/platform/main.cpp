// Placeholder process entry until the headless driver lands.
#include "platform/wince.h"

int main() { return WinMain(nullptr, nullptr, nullptr, SW_SHOW); }
