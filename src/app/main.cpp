#include "app/startup.h"

int main() {
    return hostlark::run_program();
}
