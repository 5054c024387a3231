// Placeholder until the platform core lands; delete it then.
