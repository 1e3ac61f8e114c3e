// Waits until it is killed; the process count test starts copies of it.
#include <unistd.h>

int main()
{
    for (;;)
        pause();
}
