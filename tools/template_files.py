"""Rewrites template files in place: the shared loop of the tools that edit the rail templates."""
import json


def rewrite(files, change, what):
    """Loads each template file, applies `change` (which answers whether it changed anything) and writes back
    the ones it changed, in the templates' own layout, naming them with `what` was done."""
    for file in files:
        with open(file) as f:
            template = json.load(f)
        if change(template):
            with open(file, "w") as f:
                json.dump(template, f, indent=1)
                f.write("\n")
            print(f"{file}: {what}")
    return 0
