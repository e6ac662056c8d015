// A page function that starts a Worker declared here, without including the worker header.
class Worker
{
public:
    void start();
};

void startFromPage(Worker &worker)
{
    worker.start();
}
