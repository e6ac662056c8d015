// A page function that calls restartReReadTimer, declared here rather than taken from its header.
void restartReReadTimer();

void readAgainFromPage()
{
    restartReReadTimer();
}
