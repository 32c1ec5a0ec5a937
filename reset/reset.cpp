// placeholder until the reset tool lands
int main() { return 0; }
