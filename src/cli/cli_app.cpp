// The command-line front end: commands are added here as small classes.
