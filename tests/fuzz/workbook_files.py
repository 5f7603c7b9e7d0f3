"""The workbooks under the seed scripts' folders, shared by the seed scripts."""
import os


def workbooks(folders, endings):
    """(path, file name) of every file under `folders` whose name ends, in
    lower case, with one of `endings`; each folder's files in name order."""
    for folder in folders:
        for top, _, files in os.walk(folder):
            for f in sorted(files):
                if f.lower().endswith(endings):
                    yield os.path.join(top, f), f
