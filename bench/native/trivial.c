/* The floor of a program's start-up: a C program that prints one line, as the tool does. */
#include <stdio.h>

int main(void) {
    puts("6");
    return 0;
}
