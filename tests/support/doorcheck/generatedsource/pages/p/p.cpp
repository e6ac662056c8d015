// The page itself reaches nothing behind the door.
int pageCount()
{
    return 1;
}
