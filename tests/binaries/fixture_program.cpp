// A program with the bus entries, for the binary check's 64-bit refusal case.
extern "C" __declspec(dllexport) int DoDataTransfer() { return 1; }
extern "C" __declspec(dllexport) int SADoDataTransfer() { return 1; }
int main() { return 0; }
