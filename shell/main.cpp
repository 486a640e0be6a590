// The program's entry: to be written with the main window.
int main() { return 0; }
