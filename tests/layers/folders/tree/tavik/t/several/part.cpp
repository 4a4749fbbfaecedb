// A source of the folder-check tree; never compiled, only configured.
int tavik_folder_check_part()
{
    return 0;
}
