// Entry of the icon program (being built).
int main() { return 0; }
